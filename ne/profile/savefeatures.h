#pragma once

#include <cstdint>

// The save feature ids: each announces one change of the save format within a version. A
// version-334 body lists them first; the co-op state stream shares the table. Pure; any thread.

constexpr int kcSaveFeature = 49;

extern const uint64_t s_aidSaveFeature[kcSaveFeature];

// The position (0..48) of an id in the table; -1 for an id this build does not know.
int32_t SaveFeatureIndex(uint64_t id);

// Positions of the ids, as the format's notes call them.
enum : int
{
    kF0 = 0,
    kF1 = 1,
    kF2 = 2,
    kF3 = 3,
    kF4 = 4,
    kF5 = 5,
    kF6 = 6,
    kF7 = 7,
    kF8 = 8,
    kF9 = 9,
    kF10 = 10,
    kF11 = 11,
    kF12 = 12,
    kF13 = 13,
    kF14 = 14,
    kF15 = 15,
    kF16 = 16,
    kF17 = 17,
    kF18 = 18,
    kF19 = 19,
    kF20 = 20,
    kF21 = 21,
    kF22 = 22,
    kF23 = 23,
    kF24 = 24,
    kF25 = 25,
    kF26 = 26,
    kF27 = 27,
    kF28 = 28,
    kF29 = 29,
    kF30 = 30,
    kF31 = 31,
    kF32 = 32,
    kF33 = 33,
    kF34 = 34,
    kF35 = 35,
    kF36 = 36,
    kF37 = 37,
    kF38 = 38,
    kF39 = 39,
    kF40 = 40,
    kF41 = 41,
    kF42 = 42,
    kF43 = 43,
    kF44 = 44,
    kF45 = 45,
    kF46 = 46,
    kF47 = 47,
    kF48 = 48,
};

// A set of feature ids by position: bit i for id i.
using grfsavefeature = uint64_t;
constexpr grfsavefeature kgrfSaveFeatureAll = (1ull << kcSaveFeature) - 1;
