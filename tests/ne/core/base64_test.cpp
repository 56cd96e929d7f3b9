#include "ne/core/base64.h"

#include <gtest/gtest.h>
#include <string>

namespace {

std::string Encode(const std::string &str, bool fPad, int cchMax = 64)
{
    std::string strOut(cchMax > 0 ? cchMax : 0, '\0');
    const int cch = Base64Encode(int(str.size()), reinterpret_cast<const uint8_t *>(str.data()), cchMax,
                                 strOut.data(), fPad);
    if (cch < 0)
        return "<fail>";
    strOut.resize(cch);
    return strOut;
}

std::string Decode(const std::string &str, bool fLenient = false, bool fUrl = false, int cbMax = 64)
{
    std::string strOut(cbMax > 0 ? cbMax : 0, '\0');
    auto *pb = reinterpret_cast<uint8_t *>(strOut.data());
    const int cb = fUrl ? Base64UrlDecode(int(str.size()), str.data(), cbMax, pb, fLenient)
                        : Base64Decode(int(str.size()), str.data(), cbMax, pb, fLenient);
    if (cb < 0)
        return "<fail>";
    strOut.resize(cb);
    return strOut;
}

} // namespace

TEST(Base64, Rfc4648VectorsBothWays)
{
    const std::pair<std::string, std::string> aVector[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto &[strPlain, strCoded] : aVector) {
        EXPECT_EQ(Encode(strPlain, true), strCoded) << strPlain;
        EXPECT_EQ(Decode(strCoded), strPlain) << strCoded;
        // Unpadded text decodes the same.
        std::string strBare = strCoded.substr(0, strCoded.find('='));
        EXPECT_EQ(Encode(strPlain, false), strBare) << strPlain;
        EXPECT_EQ(Decode(strBare), strPlain) << strBare;
    }
}

TEST(Base64, DecodeSkipsWhiteSpaceAndRejectsMalformedText)
{
    EXPECT_EQ(Decode("YW Jj"), "abc");
    EXPECT_EQ(Decode(" YW\r\nJj\t"), "abc");
    EXPECT_EQ(Decode("YWI="), "ab");
    EXPECT_EQ(Decode("YWI"), "ab");

    const char *apszBad[] = {"Y", "YWJjZ", "YW*j", "YWJj\x80", "Y="};
    for (const char *psz : apszBad)
        EXPECT_EQ(Decode(psz), "<fail>") << psz;

    // Padding ends the data: what follows it is not decoded.
    EXPECT_EQ(Decode("Zg==Zm9v"), "f");
}

TEST(Base64, AlphabetsAndLenientMode)
{
    // 0xfb 0xff encodes with both special characters.
    const std::string strBytes = "\xfb\xff";
    EXPECT_EQ(Encode(strBytes, true), "+/8=");
    EXPECT_EQ(Decode("+/8="), strBytes);
    EXPECT_EQ(Decode("-_8="), "<fail>");
    EXPECT_EQ(Decode("-_8=", true), strBytes);

    EXPECT_EQ(Decode("-_8=", false, true), strBytes);
    EXPECT_EQ(Decode("+/8=", false, true), "<fail>");
    EXPECT_EQ(Decode("+/8=", true, true), strBytes);
}

TEST(Base64, CapacityIsEnforcedExactly)
{
    // 4 * ceil(n / 3) characters fit with padding; one less fails.
    EXPECT_EQ(Encode("abcd", true, 8), "YWJjZA==");
    EXPECT_EQ(Encode("abcd", true, 7), "<fail>");
    EXPECT_EQ(Encode("abcd", false, 6), "YWJjZA");
    EXPECT_EQ(Encode("abcd", false, 5), "<fail>");
    EXPECT_EQ(Encode("", true, 0), "");

    EXPECT_EQ(Decode("YWJjZA==", false, false, 4), "abcd");
    EXPECT_EQ(Decode("YWJjZA==", false, false, 3), "<fail>");
}

TEST(Base64, InvalidArgumentsFail)
{
    uint8_t ab[4] = {};
    char ach[4] = {};
    EXPECT_EQ(Base64Encode(-1, ab, 4, ach, true), -1);
    EXPECT_EQ(Base64Encode(3, nullptr, 4, ach, true), -1);
    EXPECT_EQ(Base64Encode(3, ab, 4, nullptr, true), -1);
    EXPECT_EQ(Base64Decode(-1, ach, 4, ab, false), -1);
    EXPECT_EQ(Base64Decode(4, nullptr, 4, ab, false), -1);
    EXPECT_EQ(Base64Decode(0, nullptr, 0, nullptr, false), 0);
}
