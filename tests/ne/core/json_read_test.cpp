#include "ne/core/json.h"
#include "ne/core/stream.h"
#include "tests/ne/core/json_teststream.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

// Owns one parse result.
class CParsed
{
public:
    explicit CParsed(const std::string &str) { CJsonValue::ParseText(str.size(), str.data(), &m_pjson); }
    ~CParsed() { ReleaseJsonValue(&m_pjson); }
    CParsed(const CParsed &) = delete;
    CParsed &operator=(const CParsed &) = delete;

    CJsonValue *operator->() const { return m_pjson; }
    CJsonValue *P() const { return m_pjson; }

private:
    CJsonValue *m_pjson = &s_jsonEmpty;
};

CJsonValue *PMember(const CJsonValue *pjson, const char *pszName)
{
    return CJsonValue::PMember(pjson, pszName, &s_jsonEmpty);
}

// A compact canonical text of a value, members sorted by name, so trees can
// be compared.
std::string StrCanonical(const CJsonValue *pjson)
{
    switch (pjson->m_jsonk) {
    case JSONK_Null:
        return "null";
    case JSONK_Bool:
        return pjson->m_f ? "true" : "false";
    case JSONK_Int:
        return "i" + std::to_string(pjson->m_n);
    case JSONK_Float: {
        char ach[64];
        std::snprintf(ach, sizeof(ach), "g%.17g", pjson->m_g);
        return ach;
    }
    case JSONK_String:
        return "s<" + std::string(pjson->m_str.Psz()) + ">";
    case JSONK_Array: {
        std::string str = "[";
        for (int i = 0; i < pjson->CElement(); ++i)
            str += StrCanonical(pjson->PElement(i)) + ";";
        return str + "]";
    }
    case JSONK_Object: {
        std::vector<std::string> astr;
        pjson->ForEachMember([&](const CStr &strName, CJsonValue *pjsonMember) {
            astr.push_back(std::string(strName.Psz()) + "=" + StrCanonical(pjsonMember));
        });
        std::sort(astr.begin(), astr.end());
        std::string str = "{";
        for (const std::string &strMember : astr)
            str += strMember + ";";
        return str + "}";
    }
    default:
        return PszFromJsonKind(pjson->m_jsonk);
    }
}

} // namespace

TEST(JsonReader, BrokenDocumentsReportPositionTextAndReason)
{
    const struct
    {
        std::string strDoc;
        const char *pszError;
    } s_acase[] = {
        {"[1 2]", "column 4: '2' - expected ']' or ','"},
        {"[,1]", "column 2: ',' - unexpected character"},
        {R"({"a":})", R"(columns 1 to 6: "{...}" - missing object value after key)"},
        {R"({"a"})", "column 5: '}' - expected ':'"},
        {R"({"a":1,2:3})", R"(column 8: "2" - expected string)"},
        {"{1:2}", "column 2: '1' - expected '\"' or '}'"},
        {"+5", "column 1: '+' - unexpected character"},
        {"nul", R"(columns 1 to 3: "nul" - unexpected scalar)"},
        {"1.2.3", R"(columns 1 to 5: "1.2.3" - unexpected scalar)"},
        {"[1x]", R"(columns 2 to 3: "1x" - unexpected scalar)"},
        {"[1#]", "column 3: '#' - unexpected scalar character"},
        {"\"s\"\nx", "line 2, column 1: 'x' - non-whitespace character after end of initial value"},
        {"1 2", "column 3: '2' - non-whitespace character after end of initial value"},
        {R"({"a":1)", R"(columns 1 to 6: "{..." - incomplete object)"},
        {"[\n1,\n", "line 1, column 1 to line 2, column 3: \"[...\" - incomplete array"},
        {"[", "column 1: \"[...\" - incomplete array"},
        {"\x01", "column 1: character 0x1 - unexpected character"},
        {"\xC3", "column 1: character 0xc3 - unexpected character"},
        {"[\"ab", R"(columns 2 to 4: "ab" - incomplete string)"},
        {R"("\q")", "column 3: 'q' - unexpected escape character"},
        {R"("\u12G4")", "column 6: 'G' - expected hexadecimal character"},
        {R"("\u12)", R"(columns 2 to 5: "\u12" - less than 4 characters after \u)"},
        {":", "column 1: ':' - colon found outside an object"},
        {"[:]", "column 2: ':' - colon found outside an object"},
        {"[1}", "column 3: '}' - expected ']' or ','"},
        {R"({"a":[})", R"(columns 6 to 7: "end of Array" - expected end of Object)"},
        {"]", "column 1: ']' - unexpected character"},
        {"}", "column 1: '}' - unexpected character"},
        {"{\"a\":1,\n\"b\" 2}", "line 2, column 5: '2' - expected ':'"},
    };
    for (const auto &c : s_acase) {
        CParsed json(c.strDoc);
        ASSERT_EQ(json->m_jsonk, JSONK_Error) << c.strDoc;
        EXPECT_STREQ(json->m_str.Psz(), c.pszError) << c.strDoc;
    }
}

TEST(JsonReader, AcceptedDocuments)
{
    const struct
    {
        std::string strDoc;
        const char *pszCanonical;
    } s_acase[] = {
        {"[1,]", "[i1;]"},
        {R"({"a":1,})", "{a=i1;}"},
        {R"({"a":1,"A":2})", "{a=i1;}"},
        {"007", "i7"},
        {"1e3", "g1000"},
        {"1e+3", "g1000"},
        {"-0.5", "g-0.5"},
        {"99999999999999999999", "g1e+20"},
        {"-9223372036854775808", "i-9223372036854775808"},
        {"9223372036854775807", "i9223372036854775807"},
        {"true", "true"},
        {"false", "false"},
        {"null", "null"},
        {" [ null , true ] ", "[null;true;]"},
        {"\"a\tb\"", "s<a\tb>"},
        {"\"a\nb\"", "s<a\nb>"},
        {R"("\"\\\/\b\f\n\r\t")", "s<\"\\/\b\f\n\r\t>"},
        {R"("\u00e9\u65E5")", "s<\xC3\xA9\xE6\x97\xA5>"},
        {R"("\ud83d\ude00")", "s<\xF0\x9F\x98\x80>"},
        // Unpaired surrogates become U+FFFD so the text stays valid UTF-8.
        {R"("\ud83dx")", "s<\xEF\xBF\xBDx>"},
        {R"("\ude00\ud83d")", "s<\xEF\xBF\xBD\xEF\xBF\xBD>"},
        {R"("\ud83d\u0041")", "s<\xEF\xBF\xBD"
                              "A>"},
        {R"({"a":{"b":[[],{}]}})", "{a={b=[[];{};];};}"},
        {"[1]\n\t ", "[i1;]"},
    };
    for (const auto &c : s_acase) {
        CParsed json(c.strDoc);
        EXPECT_EQ(StrCanonical(json.P()), c.pszCanonical) << c.strDoc;
    }
}

TEST(JsonReader, NumbersAreReadInDoublePrecision)
{
    CParsed json("[0.1, 16777217.5, 1e-300]");
    ASSERT_EQ(json->CElement(), 3);
    EXPECT_EQ(json->PElement(0)->m_g, 0.1);
    EXPECT_EQ(json->PElement(1)->m_g, 16777217.5);
    EXPECT_EQ(json->PElement(2)->m_g, 1e-300);
}

TEST(JsonReader, WhitespaceOnlyLeavesTheSharedEmptyValue)
{
    for (const char *psz : {"", "  \n\t\r "}) {
        CParsed json(psz);
        EXPECT_EQ(json.P(), &s_jsonEmpty);
    }
    CJsonValue *pjson = &s_jsonEmpty;
    CJsonValue::ParseText(5, nullptr, &pjson);
    EXPECT_EQ(pjson, &s_jsonEmpty);
}

TEST(JsonReader, ACharacterZeroEndsTheInput)
{
    CParsed json(std::string("[1]\0garbage", 11));
    EXPECT_EQ(StrCanonical(json.P()), "[i1;]");
}

TEST(JsonReader, ParseReplacesAndReleasesTheOldResult)
{
    CJsonValue *pjson = new CJsonValue(JSONK_Array);
    CJsonValue *pjsonOld = pjson;
    AddRefJsonValue(pjsonOld);
    CJsonValue::ParseText(2, "42", &pjson);
    EXPECT_EQ(pjsonOld->m_cRef, 1);
    ReleaseJsonValue(&pjsonOld);
    ASSERT_EQ(pjson->m_jsonk, JSONK_Int);
    EXPECT_EQ(pjson->m_n, 42);
    ReleaseJsonValue(&pjson);
}

TEST(JsonReader, NestingDepthIsLimited)
{
    CParsed jsonDeep(std::string(100000, '['));
    ASSERT_EQ(jsonDeep->m_jsonk, JSONK_Error);
    EXPECT_STREQ(jsonDeep->m_str.Psz(), "column 513: '[' - nested too deeply");

    CParsed jsonObjects(std::string(100000, '{'));
    ASSERT_EQ(jsonObjects->m_jsonk, JSONK_Error);

    CParsed jsonLimit(std::string(512, '[') + std::string(512, ']'));
    EXPECT_EQ(jsonLimit->m_jsonk, JSONK_Array);
}

TEST(JsonReader, ReadsFromAStreamOfManyRefills)
{
    // A stream that hands out one byte per refill.
    class CByteInStream final : public CInStream
    {
    public:
        explicit CByteInStream(const std::string &str) : CInStream(kgrfStreamDefault), m_str(str) {}
        void Refill(uint64_t *pcb, const uint8_t **ppb) override
        {
            *pcb = m_ib < m_str.size() ? 1 : 0;
            *ppb = reinterpret_cast<const uint8_t *>(m_str.data()) + m_ib;
            m_ib += *pcb;
        }
        uint64_t Size() override { return m_str.size(); }

    private:
        std::string m_str;
        size_t m_ib = 0;
    };
    CByteInStream stream(R"({"key": [true, -12, "v"], "n": null})");
    CJsonValue *pjson = &s_jsonEmpty;
    CJsonValue::Parse(&pjson, &stream);
    EXPECT_EQ(StrCanonical(pjson), "{key=[true;i-12;s<v>;];n=null;}");
    ReleaseJsonValue(&pjson);
}

TEST(JsonReader, NeverCrashesOnRandomOrMangledInput)
{
    const std::string strValid =
        R"({"name":"hero","pos":[1.5,-2,3e2],"tags":{"a":true,"b":null},"s":"\u00e9\n\ud83d\ude00"})";
    const char s_szAlphabet[] = "{}[]:,\"\\u0123456789abcdefxyz-+.eE \n\ttruefalsenull\x01\xC3\xA9\xFF";
    std::mt19937 rng(20240611);
    constexpr int kcRound = 4000;
    for (int iRound = 0; iRound < kcRound; ++iRound) {
        std::string str;
        switch (iRound % 3) {
        case 0: { // raw random bytes
            str.resize(rng() % 64);
            for (char &ch : str)
                ch = char(rng());
            break;
        }
        case 1: { // JSON-ish characters
            str.resize(rng() % 96);
            for (char &ch : str)
                ch = s_szAlphabet[rng() % (sizeof(s_szAlphabet) - 1)];
            break;
        }
        default: { // a valid document with a few bytes changed, cut or repeated
            str = strValid;
            for (int iEdit = 1 + int(rng() % 4); iEdit > 0; --iEdit) {
                size_t ich = rng() % str.size();
                switch (rng() % 3) {
                case 0:
                    str[ich] = char(rng());
                    break;
                case 1:
                    str.erase(ich, 1 + rng() % 8);
                    break;
                default:
                    str.insert(ich, str.substr(ich, 1 + rng() % 8));
                    break;
                }
                if (str.empty())
                    str = "[";
            }
            break;
        }
        }
        CParsed json(str);
        ASSERT_GE(int(json->m_jsonk), int(JSONK_Empty));
        ASSERT_LE(int(json->m_jsonk), int(JSONK_Error));
        if (json->m_jsonk == JSONK_Error) {
            EXPECT_FALSE(json->m_str.FEmpty());
        }
    }
}

TEST(JsonRoundTrip, EveryValueKindSurvivesWriteAndRead)
{
    const char *const s_apszText[] = {
        "",
        "plain",
        "quote \" backslash \\ slash /",
        "controls \b\f\n\r\t\x01\x1F\x7F",
        "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBD",
    };
    for (int32_t grf : {0, kfJsonPretty | kfJsonSpaceAfterColon, 0x3FFF}) {
        CStringOutStream stream;
        CJsonWriter writer(&stream, grf);
        writer.BeginObject();
        writer.WriteKeyNull("null");
        writer.WriteKeyBool("yes", true);
        writer.WriteKeyBool("no", false);
        writer.WriteKeyI64("min", INT64_MIN);
        writer.WriteKeyI64("max", INT64_MAX);
        writer.WriteKeyInt("neg", -17);
        writer.WriteKeyFloat("half", 0.5, 3);
        writer.WriteKeyFloat("big", 1e15, -1);
        writer.BeginContainer(kJsonContainerArray, "texts");
        for (const char *psz : s_apszText)
            writer.WriteSz(psz);
        writer.EndContainer(kJsonContainerArray);
        writer.BeginContainer(kJsonContainerObject, "nest\xC3\xA9\"d");
        writer.BeginContainer(kJsonContainerArray, "empty");
        writer.EndContainer(kJsonContainerArray);
        writer.BeginContainer(kJsonContainerObject, "obj");
        writer.EndContainer(kJsonContainerObject);
        writer.BeginContainer(kJsonContainerArray, "deep");
        writer.BeginContainer(kJsonContainerArray, nullptr);
        writer.WriteSz("in");
        writer.EndContainer(kJsonContainerArray);
        writer.EndContainer(kJsonContainerArray);
        writer.EndContainer(kJsonContainerObject);
        writer.EndObject();

        CParsed json(stream.m_str);
        ASSERT_EQ(json->m_jsonk, JSONK_Object) << stream.m_str << "\n"
                                               << (json->m_jsonk == JSONK_Error ? json->m_str.Psz() : "");
        EXPECT_EQ(PMember(json.P(), "null")->m_jsonk, JSONK_Null);
        EXPECT_TRUE(PMember(json.P(), "yes")->m_f);
        EXPECT_EQ(PMember(json.P(), "no")->m_jsonk, JSONK_Bool);
        EXPECT_FALSE(PMember(json.P(), "no")->m_f);
        EXPECT_EQ(PMember(json.P(), "min")->m_n, INT64_MIN);
        EXPECT_EQ(PMember(json.P(), "max")->m_n, INT64_MAX);
        EXPECT_EQ(PMember(json.P(), "neg")->m_n, -17);
        EXPECT_EQ(PMember(json.P(), "half")->m_g, 0.5);
        EXPECT_EQ(PMember(json.P(), "big")->m_g, 1e15);

        CJsonValue *pjsonTexts = PMember(json.P(), "texts");
        ASSERT_EQ(pjsonTexts->CElement(), int(std::size(s_apszText)));
        for (int i = 0; i < pjsonTexts->CElement(); ++i)
            EXPECT_STREQ(pjsonTexts->PElement(i)->m_str.Psz(), s_apszText[i]) << i;

        EXPECT_EQ(StrCanonical(PMember(json.P(), "NEST\xC3\xA9\"D")), "{deep=[[s<in>;];];empty=[];obj={};}");
    }
}

namespace {

// Hands out the text in chunks of cbChunk bytes and reports cbSize as the
// document's size, which may stop short of the text.
class CChunkInStream final : public CInStream
{
public:
    CChunkInStream(const std::string &str, size_t cbChunk, uint64_t cbSize)
        : CInStream(kgrfStreamDefault), m_str(str), m_cbChunk(cbChunk), m_cbSize(cbSize)
    {
    }
    void Refill(uint64_t *pcb, const uint8_t **ppb) override
    {
        *pcb = std::min(m_cbChunk, m_str.size() - m_ib);
        *ppb = reinterpret_cast<const uint8_t *>(m_str.data()) + m_ib;
        m_ib += *pcb;
    }
    uint64_t Size() override { return m_cbSize; }

private:
    std::string m_str;
    size_t m_cbChunk;
    size_t m_ib = 0;
    uint64_t m_cbSize;
};

// The canonical text of a result, or its error message.
std::string StrResult(const CJsonValue *pjson)
{
    return pjson->m_jsonk == JSONK_Error ? "error " + std::string(pjson->m_str.Psz()) : StrCanonical(pjson);
}

} // namespace

TEST(JsonReader, ChunkedStreamsGiveTheSameResultAndPositionAsOneBlock)
{
    // Tokens, escapes, surrogate pairs, pushed-back delimiters and errors
    // land on every chunk boundary at some chunk size.
    const std::string s_astrDoc[] = {
        R"({"id": 12, "name": "caf\u00e9 \ud83d\ude00 x", "f": -1.5e3, "t": [true, false, null], "o": {"a": {}}})",
        "[\n  1,\n  \"two\\n\\\"q\\\"\",\n  {\"k\" : [ -9223372036854775808 , 0.25 ]}\n]\n  ",
        R"({"a":{"b":{"c":1},"d":2},"e":[{"f":3}],"A":0})",
        "\"\\ud83dx\"",
        "[1 2]",
        "{\"a\":1,\n\"b\" 2}",
        R"("\u12G4")",
        R"("\u12)",
        "[\"ab",
        "nul",
        "[1x]",
        "{\"a\":[}",
        "[1]\nx",
        std::string("[1]\0[", 5),
    };
    for (const std::string &strDoc : s_astrDoc) {
        CMemInStream streamBlock(kgrfStreamDefault);
        streamBlock.SetBlock(strDoc.size(), strDoc.data(), false, 0);
        CJsonValue *pjsonBlock = &s_jsonEmpty;
        CJsonValue::Parse(&pjsonBlock, &streamBlock);
        for (size_t cbChunk : {1, 2, 3, 7}) {
            CChunkInStream stream(strDoc, cbChunk, strDoc.size());
            CJsonValue *pjson = &s_jsonEmpty;
            CJsonValue::Parse(&pjson, &stream);
            EXPECT_EQ(StrResult(pjson), StrResult(pjsonBlock)) << strDoc << " in chunks of " << cbChunk;
            EXPECT_EQ(stream.Tell(), streamBlock.Tell()) << strDoc << " in chunks of " << cbChunk;
            ReleaseJsonValue(&pjson);
        }
        ReleaseJsonValue(&pjsonBlock);
    }
}

TEST(JsonReader, InputEndsAtTheStreamSizeEvenInsideABuffer)
{
    const struct
    {
        uint64_t cbSize;
        const char *pszResult;
    } s_acase[] = {
        {5, "[i1;i2;]"},
        {3, "error columns 1 to 3: \"[...\" - incomplete array"},
        {0, "Empty"},
    };
    for (const auto &c : s_acase) {
        for (size_t cbChunk : {size_t(1), size_t(64)}) {
            CChunkInStream stream("[1,2]xyz", cbChunk, c.cbSize);
            CJsonValue *pjson = &s_jsonEmpty;
            CJsonValue::Parse(&pjson, &stream);
            EXPECT_EQ(StrResult(pjson), c.pszResult) << c.cbSize << " in chunks of " << cbChunk;
            ReleaseJsonValue(&pjson);
        }
    }
}

TEST(JsonReader, ParsedMembersVisitInTheOrderOfAddingThemOneByOne)
{
    // Enough members to grow the map past its first buckets, with names
    // repeated in another case that must lose to the first.
    constexpr int kcMember = 300;
    std::string strDoc = "{";
    CJsonValue *pjsonExpected = new CJsonValue(JSONK_Object);
    for (int i = 0; i < kcMember; ++i) {
        const std::string strName = i % 7 == 6 ? "NAME" + std::to_string(i - 3) : "name" + std::to_string(i);
        strDoc += (i ? ",\"" : "\"") + strName + "\":" + std::to_string(i);
        pjsonExpected->FAddMember(CStr(strName.c_str()), CJsonValue::PNewInt(i));
    }
    strDoc += "}";
    CParsed json(strDoc);
    ASSERT_EQ(json->m_jsonk, JSONK_Object) << StrResult(json.P());

    const auto StrVisit = [](const CJsonValue *pjson) {
        std::string str;
        pjson->ForEachMember([&](const CStr &strName, CJsonValue *pjsonMember) {
            str += std::string(strName.Psz()) + "=" + std::to_string(pjsonMember->m_n) + ";";
        });
        return str;
    };
    EXPECT_EQ(json->CMember(), pjsonExpected->CMember());
    EXPECT_EQ(StrVisit(json.P()), StrVisit(pjsonExpected));
    EXPECT_EQ(PMember(json.P(), "Name3")->m_n, 3);
    ReleaseJsonValue(&pjsonExpected);
}

TEST(JsonReader, NumbersBeyondTheUsualFormsReadAsTheCLibraryReadsThem)
{
    const char *const s_apszToken[] = {
        "1e400",
        "-1e400",
        "1e-400",
        "4.9e-324",
        "2.2250738585072014e-308",
        "1.",
        "-.5",
        "0.30000000000000004",
        "123456789012345678901234567890",
        "-0.0",
    };
    for (const char *pszToken : s_apszToken) {
        CParsed json(pszToken);
        ASSERT_EQ(json->m_jsonk, JSONK_Float) << pszToken << " " << StrResult(json.P());
        const double gExpected = std::strtod(pszToken, nullptr);
        EXPECT_EQ(std::memcmp(&json->m_g, &gExpected, sizeof(double)), 0) << pszToken;
    }
}
