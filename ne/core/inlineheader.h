#pragma once

#include <cstdint>

// The four-byte header in front of a typed value in packs and scripts. When
// the pack linker changes a value's kind it rebuilds the header with Init and
// copies the old extra fields back itself.
struct SInlineHeader
{
    uint8_t kind;
    uint8_t bExtra;
    uint16_t wExtra;

    static SInlineHeader *Init(SInlineHeader *phdr, uint8_t kind)
    {
        *phdr = SInlineHeader{kind, 0, 0};
        return phdr;
    }
};

static_assert(sizeof(SInlineHeader) == 4);
