#include "ne/core/bitset.h"
#include "ne/core/json.h"
#include "tests/ne/core/json_teststream.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

struct SVecXyz
{
    float x, y, z;
};

std::string StrQuoted(const std::string &strBytes)
{
    CStringOutStream stream;
    CJsonWriter writer(&stream);
    writer.WriteString(int(strBytes.size()), strBytes.data());
    return stream.m_str;
}

} // namespace

TEST(JsonKind, NamesIncludeNilAndUnknown)
{
    const struct
    {
        int jsonk;
        const char *psz;
    } s_acase[] = {{-1, "<Nil>"}, {0, "Empty"}, {1, "Null"},      {2, "Bool"},
                   {3, "Int"},    {4, "Float"}, {5, "String"},    {6, "Array"},
                   {7, "Object"}, {8, "Error"}, {9, "<Unknown>"}, {-2, "<Unknown>"}};
    for (const auto &c : s_acase)
        EXPECT_STREQ(PszFromJsonKind(c.jsonk), c.psz) << c.jsonk;
}

TEST(JsonValue, NewValuesStartWithTheirEmptyPayload)
{
    CJsonValue *pjsonErr = new CJsonValue(JSONK_Error);
    EXPECT_EQ(pjsonErr->m_cRef, 1);
    EXPECT_STREQ(pjsonErr->m_str.Psz(), "unknown error");
    ReleaseJsonValue(&pjsonErr);

    CJsonValue *pjsonStr = new CJsonValue(JSONK_String);
    EXPECT_STREQ(pjsonStr->m_str.Psz(), "");
    ReleaseJsonValue(&pjsonStr);

    CJsonValue jsonEmpty(JSONK_Empty);
    EXPECT_EQ(jsonEmpty.m_cRef, 0);
}

TEST(JsonValue, MembersAreFoundWithoutRegardToCaseAndFirstWins)
{
    CJsonValue *pjsonObj = new CJsonValue(JSONK_Object);
    EXPECT_TRUE(pjsonObj->FAddMember(CStr("name"), CJsonValue::PNewInt(1)));
    EXPECT_FALSE(pjsonObj->FAddMember(CStr("NaMe"), CJsonValue::PNewInt(2)));
    EXPECT_EQ(pjsonObj->CMember(), 1);

    CJsonValue *pjson = CJsonValue::PMember(pjsonObj, "NAME", &s_jsonEmpty);
    ASSERT_EQ(pjson->m_jsonk, JSONK_Int);
    EXPECT_EQ(pjson->m_n, 1);
    EXPECT_EQ(CJsonValue::PMember(pjsonObj, "missing", &s_jsonEmpty), &s_jsonEmpty);

    CJsonValue *pjsonAry = new CJsonValue(JSONK_Array);
    pjsonAry->AppendElement(CJsonValue::PNewInt(5));
    EXPECT_EQ(CJsonValue::PMember(pjsonAry, "name", &s_jsonEmpty), &s_jsonEmpty);
    EXPECT_EQ(CJsonValue::PMember(nullptr, "name", &s_jsonEmpty), &s_jsonEmpty);

    ReleaseJsonValue(&pjsonObj);
    ReleaseJsonValue(&pjsonAry);
}

TEST(JsonValue, ReleasingAContainerReleasesItsElements)
{
    CJsonValue *pjsonShared = CJsonValue::PNewStr(JSONK_String, CStr("shared"));
    CJsonValue *pjsonObj = new CJsonValue(JSONK_Object);
    CJsonValue *pjsonAry = new CJsonValue(JSONK_Array);
    AddRefJsonValue(pjsonShared);
    pjsonObj->FAddMember(CStr("s"), pjsonShared);
    AddRefJsonValue(pjsonShared);
    pjsonAry->AppendElement(pjsonShared);
    pjsonObj->FAddMember(CStr("a"), pjsonAry);
    EXPECT_EQ(pjsonShared->m_cRef, 3);

    ReleaseJsonValue(&pjsonObj);
    EXPECT_EQ(pjsonShared->m_cRef, 1);
    ReleaseJsonValue(&pjsonShared);
}

TEST(JsonValue, UncountedValuesAreNeverFreed)
{
    CJsonValue *pjson = &s_jsonEmpty;
    ReleaseJsonValue(&pjson);
    AddRefJsonValue(pjson);
    EXPECT_EQ(s_jsonEmpty.m_cRef, 0);
    EXPECT_EQ(s_jsonEmpty.m_jsonk, JSONK_Empty);

    // Assigning a value to itself keeps it alive.
    CJsonValue *pjsonInt = CJsonValue::PNewInt(3);
    AssignJsonValue(&pjsonInt, pjsonInt);
    EXPECT_EQ(pjsonInt->m_cRef, 1);
    EXPECT_EQ(pjsonInt->m_n, 3);
    AssignJsonValue(&pjsonInt, &s_jsonEmpty);
    EXPECT_EQ(pjsonInt, &s_jsonEmpty);
}

TEST(JsonWriter, CompactObjectHasNoSpacesAndEscapesTheSlash)
{
    CStringOutStream stream;
    CJsonWriter writer(&stream, 0);
    writer.BeginObject();
    writer.WriteKeyInt("a", 1);
    writer.WriteKeyString("b", "x/y");
    writer.EndObject();
    EXPECT_EQ(stream.m_str, R"({"a":1,"b":"x\/y"})");
}

TEST(JsonWriter, KeysAreEscapedLikeStrings)
{
    CStringOutStream stream;
    CJsonWriter writer(&stream);
    writer.BeginObject();
    writer.WriteKeyInt("a\"b\\c\n\xC3\xA9", 1);
    writer.EndObject();
    EXPECT_EQ(stream.m_str, "{\"a\\\"b\\\\c\\n\\u00e9\":1}");
}

TEST(JsonWriter, StringEscapes)
{
    const struct
    {
        std::string strIn;
        const char *pszOut;
    } s_acase[] = {
        {"\xC3\xA9", R"("\u00e9")"},
        {"a\tb", R"("a\tb")"},
        {"\x7F", R"("\u007f")"},
        {"\b\f\n\r", R"("\b\f\n\r")"},
        {"\"\\/", R"("\"\\\/")"},
        {"\xE6\x97\xA5", R"("\u65e5")"},
        {"\xF0\x9F\x98\x80", R"("\ud83d\ude00")"},
        {std::string("a\0b", 3), R"("a\u0000b")"},
        {"\x01", R"("\u0001")"},
        // Bytes that begin no valid sequence are escaped one by one and the
        // following bytes keep their meaning.
        {"\xC3"
         "A",
         R"("\u00c3A")"},
        {"\x80", R"("\u0080")"},
        {"\xE2\x82", R"("\u00e2\u0082")"},
        {"\xED\xA0\x80", R"("\u00ed\u00a0\u0080")"},
        {"\xF5\x80\x80\x80", R"("\u00f5\u0080\u0080\u0080")"},
        {"\xF4\x90\x80\x80", R"("\u00f4\u0090\u0080\u0080")"},
    };
    for (const auto &c : s_acase)
        EXPECT_EQ(StrQuoted(c.strIn), c.pszOut) << c.pszOut;
}

TEST(JsonWriter, FloatPrecisionForms)
{
    const struct
    {
        double g;
        int nPrecision;
        const char *pszOut;
    } s_acase[] = {
        {2.9, 0, "2"},
        {-2.9, 0, "-2"},
        {2.9, -1, "2.900000"},
        {2.9, 3, "2.900"},
        {1e300, 0, "9223372036854775807"},
        {-1e300, 0, "-9223372036854775808"},
        {std::numeric_limits<double>::quiet_NaN(), 2, "null"},
        {std::numeric_limits<double>::infinity(), -1, "null"},
    };
    for (const auto &c : s_acase) {
        CStringOutStream stream;
        CJsonWriter writer(&stream);
        writer.BeginObject();
        writer.WriteKeyFloat("f", c.g, c.nPrecision);
        writer.EndObject();
        EXPECT_EQ(stream.m_str, std::string("{\"f\":") + c.pszOut + "}") << c.pszOut;
    }

    // Fixed-point text of a huge value does not fit a small buffer.
    CStringOutStream stream;
    CJsonWriter writer(&stream);
    writer.BeginObject();
    writer.WriteKeyFloat("f", 1e100, 2);
    writer.EndObject();
    EXPECT_EQ(stream.m_str.size(), std::string("{\"f\":}").size() + 101 + 3);
    EXPECT_EQ(stream.m_str.substr(stream.m_str.size() - 4), ".00}");
}

TEST(JsonWriter, ValueWritersOfEveryKind)
{
    CBitSet bits;
    bits.Resize(5);
    bits.SetBit(0);
    bits.SetBit(3);
    CStringOutStream stream;
    CJsonWriter writer(&stream);
    writer.BeginObject();
    writer.WriteKeyNull("n");
    writer.WriteKeyBool("t", true);
    writer.WriteKeyBool("f", false);
    writer.WriteKeyUInt("u", 4000000000u);
    writer.WriteKeyI64("i", INT64_MIN);
    writer.WriteKeyU64("q", UINT64_MAX);
    writer.WriteKeyString("s", nullptr);
    writer.WriteKeyCStr("c", CStr("v"));
    writer.WriteKeyBits("b", bits);
    writer.WriteKeyRaw("r", 5, "[1,2]");
    writer.WriteKeyRaw("z", 0, "");
    writer.WriteKeyVec("v", SVecXyz{1, 2, 3}, 1);
    writer.BeginContainer(kJsonContainerArray, "a");
    writer.WriteSz("x");
    writer.WriteSz(nullptr);
    writer.WriteCStr(CStr("y"));
    writer.WriteVec(SVecXyz{0, 0, -1}, 0);
    writer.WriteSeparator();
    writer.WriteFormat("%d", 7);
    writer.SetPending();
    writer.EndContainer(kJsonContainerArray);
    writer.EndObject();
    EXPECT_EQ(stream.m_str, R"({"n":null,"t":true,"f":false,"u":4000000000,"i":-9223372036854775808,)"
                            R"("q":18446744073709551615,"s":null,"c":"v","b":"10010","r":[1,2],"z":null,)"
                            R"("v":{"x":1.0,"y":2.0,"z":3.0},"a":["x",null,"y",{"x":0,"y":0,"z":-1},7]})");
}

TEST(JsonWriter, CompactLayoutFlags)
{
    const struct
    {
        int32_t grf;
        const char *pszOut;
    } s_acase[] = {
        {kfJsonSpaceAfterColon, R"({"a": [1,2],"b": {}})"},
        {kfJsonSpaceAfterComma, R"({"a":[1, 2], "b":{}})"},
        {kfJsonSpaceAfterObjectOpen | kfJsonSpaceBeforeObjectClose, R"({ "a":[1,2],"b":{  } })"},
        {kfJsonSpaceAfterArrayOpen | kfJsonSpaceBeforeArrayClose, R"({"a":[ 1,2 ],"b":{}})"},
        {kfJsonNewlineBeforeObjectOpen | kfJsonNewlineAfterObjectClose, "\n{\"a\":[1,2],\"b\":\n{}\n}\n"},
        {kfJsonNewlineAfterArrayOpen | kfJsonNewlineBeforeArrayClose, "{\"a\":[\n1,2\n],\"b\":{}}"},
        {kfJsonNewlineBeforeArrayOpen | kfJsonNewlineAfterArrayClose, "{\"a\":\n[1,2]\n,\"b\":{}}"},
        {kfJsonNewlineAfterObjectOpen | kfJsonNewlineBeforeObjectClose, "{\n\"a\":[1,2],\"b\":{\n\n}\n}"},
    };
    for (const auto &c : s_acase) {
        CStringOutStream stream;
        CJsonWriter writer(&stream, c.grf);
        writer.BeginObject();
        writer.BeginContainer(kJsonContainerArray, "a");
        for (int n : {1, 2}) {
            writer.WriteSeparator();
            writer.WriteFormat("%d", n);
            writer.SetPending();
        }
        writer.EndContainer(kJsonContainerArray);
        writer.BeginContainer(kJsonContainerObject, "b");
        writer.EndContainer(kJsonContainerObject);
        writer.EndObject();
        EXPECT_EQ(stream.m_str, c.pszOut) << std::hex << c.grf;
    }
}

TEST(JsonWriter, PrettyModeIndentsByDepth)
{
    CStringOutStream stream;
    CJsonWriter writer(&stream, kfJsonPretty | kfJsonSpaceAfterColon);
    writer.BeginObject();
    writer.WriteKeyInt("a", 1);
    writer.BeginContainer(kJsonContainerArray, "b");
    writer.WriteSz("x");
    writer.WriteSz("y");
    writer.EndContainer(kJsonContainerArray);
    writer.EndObject();
    EXPECT_EQ(stream.m_str, "{\n \"a\": 1,\n \"b\": [\n  \"x\",\n  \"y\"\n ]\n}");
}

TEST(JsonWriter, PrettyIndentationStopsAtOneHundredSpaces)
{
    CStringOutStream stream;
    CJsonWriter writer(&stream, kfJsonPretty);
    for (int i = 0; i < 120; ++i)
        writer.BeginContainer(kJsonContainerArray, nullptr);
    EXPECT_EQ(writer.m_depth, 120);
    const std::string strTail = "[\n" + std::string(100, ' ');
    ASSERT_GE(stream.m_str.size(), strTail.size());
    EXPECT_EQ(stream.m_str.substr(stream.m_str.size() - strTail.size()), strTail);
}
