#pragma once

#include <cstdint>

// A sampler as a packed 16-byte description, copied by value. Word 0: address modes U, V, W
// (bits 0-8, 0 wrap), anisotropy exponent (9-11), minification and magnification filters
// (12-13, 14-15: 0 point, 1 linear, 2 and 3 anisotropic), filter variant (16-17), mip filter
// (18-19, 2 linear), reduction, border colour, comparison and a flag above. Word 1: LOD range in
// 1/256 units (bits 0-23), per-frame bit 24, cached index + 1 (25-31). Word 2: LOD bias, signed
// 14-bit in 1/256 units (bits 0-13), and a 6-bit field (14-19).
class CSamplerDesc
{
public:
    static constexpr uint32_t s_grfPerFrame = 1u << 24;

    uint32_t AddressU() const { return m_adw[0] & 7; }
    uint32_t AddressV() const { return (m_adw[0] >> 3) & 7; }
    uint32_t MinFilter() const { return (m_adw[0] >> 12) & 3; }
    uint32_t MagFilter() const { return (m_adw[0] >> 14) & 3; }
    uint32_t MipFilter() const { return (m_adw[0] >> 18) & 3; }
    void SetField(uint32_t ibit, uint32_t cbit, uint32_t value)
    {
        const uint32_t mask = ((1u << cbit) - 1) << ibit;
        m_adw[0] = (m_adw[0] & ~mask) | ((value << ibit) & mask);
    }
    void SetAnisotropy(uint32_t exp) { SetField(9, 3, exp); }
    void SetMinFilter(uint32_t filter) { SetField(12, 2, filter); }
    void SetMagFilter(uint32_t filter) { SetField(14, 2, filter); }
    void SetMipFilter(uint32_t filter) { SetField(18, 2, filter); }
    // The bias in the low 14 bits with the field beside it cleared.
    void SetLodBias(int32_t bias) { m_adw[2] = (m_adw[2] & ~0xFFFFFu) | (uint32_t(bias) & 0x3FFF); }
    void MarkPerFrame() { m_adw[1] |= s_grfPerFrame; }

    uint32_t m_adw[4];
};
static_assert(sizeof(CSamplerDesc) == 16);
