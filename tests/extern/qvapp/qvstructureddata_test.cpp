#include "extern/qvapp/Src/qvstructureddata.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using Blob = std::basic_string<uint8_t>;

Blob Bytes(std::initializer_list<int> values)
{
    Blob blob;
    for (int value : values)
        blob.push_back(uint8_t(value));
    return blob;
}

Blob Text(const std::string &text)
{
    return Blob(text.begin(), text.end());
}

Blob Records(const qv::StructuredDataCarrier &carrier)
{
    return Blob(carrier.PbData(), carrier.CbData());
}

const Blob kHeader = Bytes({0x82, 0x00, 0x00, 0x01, 0xA5}) + Text("ZQEFD");
const Blob kEnd = Bytes({0x81, 0x00, 0x01});

TEST(StructuredData, EmptyBlobIsHeaderAndEndRestingAgainstTheTop)
{
    qv::StructuredDataCarrier carrier;
    ASSERT_TRUE(carrier.Create(1024));
    {
        zqe::StructuredData::StructuredWindowsData writer(&carrier);
    }
    EXPECT_EQ(Records(carrier), kHeader + kEnd);
    // 13 bytes end at the top, starting at the 16-byte boundary below it.
    EXPECT_EQ(carrier.PbTop() - carrier.PbData(), 16);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(carrier.PbTop()) % 16, 0u);
}

TEST(StructuredData, EntriesFollowTheHeaderInOrderAndFinishWritesOneEnd)
{
    qv::StructuredDataCarrier carrier;
    ASSERT_TRUE(carrier.Create(1024));
    {
        zqe::StructuredData::StructuredWindowsData writer(&carrier);
        writer.AddEntry("Platform", "PC");
        writer.AddEntry("RunID", "");
        writer.Finish();
        writer.Finish();
    }
    const Blob entry1 =
        Bytes({0x83, 0x00, 0x02, 0x02, 0xA8}) + Text("Platform") + Bytes({0x03, 0xA2}) + Text("PC");
    const Blob entry2 = Bytes({0x83, 0x00, 0x02, 0x02, 0xA5}) + Text("RunID") + Bytes({0x03, 0xA0});
    EXPECT_EQ(Records(carrier), kHeader + entry1 + entry2 + kEnd);
}

TEST(StructuredData, StringHeadersTakeTheShortestForm)
{
    const struct
    {
        size_t cch;
        Blob header;
    } aCase[] = {
        {0, Bytes({0xA0})},
        {31, Bytes({0xBF})},
        {32, Bytes({0xD9, 0x20})},
        {255, Bytes({0xD9, 0xFF})},
        {256, Bytes({0xDA, 0x01, 0x00})},
        {65536, Bytes({0xDB, 0x00, 0x01, 0x00, 0x00})},
    };
    for (const auto &test : aCase) {
        qv::StructuredDataCarrier carrier;
        ASSERT_TRUE(carrier.Create(qv::StructuredDataCarrier::kcbCrashData));
        const std::string key(test.cch, 'k');
        {
            zqe::StructuredData::StructuredWindowsData writer(&carrier);
            writer.AddEntry(key.c_str(), "v");
        }
        const Blob expected = kHeader + Bytes({0x83, 0x00, 0x02, 0x02}) + test.header + Text(key) +
                              Bytes({0x03, 0xA1, 'v'}) + kEnd;
        EXPECT_EQ(Records(carrier), expected) << test.cch;
    }
}

TEST(StructuredData, RecordsBeyondTheCapacityAreCut)
{
    constexpr uint32_t kcbCapacity = 16;
    qv::StructuredDataCarrier carrier;
    ASSERT_TRUE(carrier.Create(kcbCapacity));
    {
        zqe::StructuredData::StructuredWindowsData writer(&carrier);
        writer.AddEntry("Key", "A value that does not fit");
    }
    const Blob full = kHeader + Bytes({0x83, 0x00, 0x02, 0x02, 0xA3}) + Text("Key");
    EXPECT_EQ(Records(carrier), full.substr(0, kcbCapacity));
    EXPECT_LE(carrier.PbData() + carrier.CbData(), carrier.PbTop());
}

TEST(StructuredData, EachBlobReplacesThePrevious)
{
    qv::StructuredDataCarrier carrier;
    ASSERT_TRUE(carrier.Create(1024));
    {
        zqe::StructuredData::StructuredWindowsData writer(&carrier);
        writer.AddEntry("Old", "1");
    }
    {
        zqe::StructuredData::StructuredWindowsData writer(&carrier);
    }
    EXPECT_EQ(Records(carrier), kHeader + kEnd);
}

} // namespace
