#pragma once

#include <cstdint>

// The layout of a pack file: a 184-byte header, the table of contents, and the data area
// holding the sections. Little-endian; the pack is one flat offset space in which a
// section covers [offset, offset + size).

constexpr uint32_t kcbPackHeader = 184;
constexpr uint32_t kcbPackTocFixed = 48;

// One section record of the table of contents, as it lies in memory once loaded.
struct SPackSection
{
    uint8_t kind; // 0 to 4; others are invalid
    uint8_t abReserved0[3];
    uint32_t cb;          // size in bytes
    uint32_t offset;      // from the data offset; the section's base in the offset space
    uint32_t cbAllocated; // once loaded
    uint64_t address;     // the section's memory once loaded, else 0
    int64_t fixups;       // the first fix-up record's index (file) or address (loaded)
    int32_t cFixup;
    uint32_t uReserved1;
};
static_assert(sizeof(SPackSection) == 40);

// One fix-up record.
struct SPackFixup
{
    uint32_t value;  // type 9: the extra allocation size
    uint32_t target; // an offset of the pack's offset space inside the record's section
    uint16_t wReserved;
    uint8_t type;
    uint8_t bReserved;
};
static_assert(sizeof(SPackFixup) == 12);

constexpr uint8_t kfixupAllocExtra = 9;

// The bytes a section's memory needs: its size, or, when its last fix-up record has type
// 9, the size rounded up to 16 plus that record's value. The records must be loaded.
uint64_t SectionAllocSize(const SPackSection *psection);
