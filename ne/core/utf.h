#pragma once

#include <cstdint>

// UTF-8 <-> UTF-16 conversion. Pure functions, safe on any thread.
//
// Lengths of -1 (all bits set) mean "up to the terminator". With a null output
// buffer the conversions only count; with a buffer they write at most
// capacity - 1 units and always terminate (when the capacity is at least 1).
// Conversions report failure only through a result of 0.

constexpr uint64_t kcchUtfNulTerminated = ~0ull;

// Units written (or counted) without the terminator; 0 on a cut sequence.
uint64_t Utf16FromUtf8(uint64_t cbSrc, const char *pchSrc, uint64_t cwchMax, char16_t *pwchOut);

// Bytes written (or counted) without the terminator; 0 when the input ends in
// a high surrogate.
uint64_t Utf8FromUtf16(uint64_t cwchSrc, const char16_t *pwchSrc, uint64_t cbMax, char *pchOut);

// Bytes consumed by one character of a NUL-terminated text: 0 at the end, -1
// (unit U+FFFD) for an encoded surrogate or a value past U+10FFFF. A sequence
// cut by the terminator, or one that needs two units, yields its lead byte
// with length 1.
int DecodeUtf8Char(const char *pch, char16_t *pwchOut);

bool FValidUtf8(uint64_t cbSrc, const char *pchSrc);
