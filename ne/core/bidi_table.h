#pragma once

#include <cstdint>

// The generated tables behind BidiClassOf and the mirroring step.

struct SBidiMirrorPair
{
    char16_t wch;
    char16_t wchMirror;
};

// Sorted by wch.
extern const SBidiMirrorPair g_abidimirror[];
extern const int g_cBidiMirror;
