#pragma once

#include <cstdint>

class CFx;

// Where a technique finds its animated material parameters. List 1 holds the kinds whose
// parameters the shader reads, list 2 behind it the kinds evaluated on the CPU; the five
// (kind, offset) entries are shared. Built once per technique at link, read while drawing.
struct SMaterialAnimBinding
{
    static constexpr int s_cEntry = 5;
    static constexpr int s_cSlot = 25;

    int32_t c1 = 0;
    int32_t c2 = 0;
    int32_t akind[s_cEntry] = {-1, -1, -1, -1, -1};
    int32_t aoffset[s_cEntry] = {-1, -1, -1, -1, -1}; // words into the material's packed data
    // Register slots (-1: absent) of kind 2, kinds 0, 1 and 3, 4, 6, 5, 8, 9, 11, 12, 13, 14,
    // 13 (second), 14 (second), 15 to 21, 24, 26, 27, 30, 31.
    int16_t aslot[s_cSlot] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                              -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    uint8_t aregTexture[2] = {0xFF, 0xFF}; // kinds 32 and 33; 255: absent
};

constexpr int kcMaterialAnimKind = 39;

// The words material-animation kind 0..38 keeps in a material's packed data; -1 outside.
int CwMaterialAnimData(int32_t kind);
// Binds the technique's effect's declared kinds to the technique's registers.
void BindMaterialAnims(SMaterialAnimBinding *pbind, const CFx *pfx);
