#pragma once

#include "ne/reflect/ctorvalues.h"

// The size of each class's own-field block, known at compile time so that a
// generated class can hold its fields. Included only where classes are made.
template <int32_t cid> inline constexpr uint32_t kcbCtorOwn = 0;

// clang-format off
#define CTOR(cid, Name, cidBase)                                                \
    ctorfk::End});                                                              \
    template <> inline constexpr uint32_t kcbCtorOwn<cid> = CbCtorLayout({
#define FIELD(fk, value) ctorfk::fk,
#define FIELDF(fk, value) ctorfk::fk,
inline constexpr uint32_t kcbCtorOwnNone = CbCtorLayout({
#include "ne/reflect/data/ctorvalues.inc"
    ctorfk::End});
// clang-format on
#undef CTOR
#undef FIELD
#undef FIELDF
