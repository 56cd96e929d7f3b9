#include "ne/world/contentid.h"

#include <cstring>

namespace {

constexpr char kachHex[] = "0123456789abcdef";

} // namespace

bool SContentId::FEqual(const uint8_t *pbA, const uint8_t *pbB)
{
    return std::memcmp(pbA, pbB, 32) == 0;
}

bool SContentId::FIsZero() const
{
    for (uint8_t b : ab) {
        if (b != 0)
            return false;
    }
    return true;
}

void SContentId::FromHex(const char *psz)
{
    uint8_t abNew[32] = {};
    for (int i = 0; i < 64; ++i) {
        const int nibble = psz ? NibbleOfHex(psz[i]) : -1;
        if (nibble < 0) {
            // Running short (the terminator) or a stray character: no partial id.
            std::memset(ab, 0, sizeof(ab));
            return;
        }
        abNew[i / 2] = uint8_t(abNew[i / 2] | (i % 2 == 0 ? nibble << 4 : nibble));
    }
    std::memcpy(ab, abNew, sizeof(ab));
}

void SContentId::ToHex(char *pchOut) const
{
    for (int i = 0; i < 32; ++i) {
        pchOut[2 * i] = kachHex[ab[i] >> 4];
        pchOut[2 * i + 1] = kachHex[ab[i] & 0xf];
    }
    pchOut[64] = '\0';
}

CStr SContentId::ToString() const
{
    if (kind != 0 && kind != 1)
        return CStr();
    char ach[65];
    ToHex(ach);
    return CStr(ach, kind == 0 ? 32 : 64);
}
