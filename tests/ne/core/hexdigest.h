#pragma once

#include <cstdint>
#include <string>

namespace qmtest {

// Lower-case hexadecimal of a byte string, as digests are published.
inline std::string HexOf(const uint8_t *pb, int cb)
{
    static constexpr char s_achHex[] = "0123456789abcdef";
    std::string str;
    for (int ib = 0; ib < cb; ++ib) {
        str.push_back(s_achHex[pb[ib] >> 4]);
        str.push_back(s_achHex[pb[ib] & 15]);
    }
    return str;
}

inline const uint8_t *PbOf(const std::string &str)
{
    return reinterpret_cast<const uint8_t *>(str.data());
}

} // namespace qmtest
