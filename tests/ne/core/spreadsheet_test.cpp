#include "ne/core/spreadsheet.h"
#include "tests/support/temphome.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

std::string StrFile(const std::string &strPath)
{
    std::ifstream file(strPath, std::ios::binary);
    std::ostringstream oss;
    oss << file.rdbuf();
    return oss.str();
}

constexpr char s_szHead[] =
    "<?xml version=\"1.0\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n"
    "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
    "xmlns:o=\"urn:schemas-microsoft-com:office:office\" xmlns:x=\"urn:schemas-microsoft-com:office:excel\" "
    "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n";

} // namespace

TEST(ExcelXmlWriter, SmallWorkbookMatchesTheExpectedXml)
{
    const std::string strDir = qmtest::MakeTempDir("xls") + "/export";
    {
        CExcelXmlWriter writer;
        ASSERT_TRUE(writer.FBeginWorkbook(strDir.c_str(), "report.xml"));
        writer.BeginWorksheet("Stats & \"more\"");
        writer.BeginRow(0);
        writer.AddCellString("a<b");
        writer.AddCellNumber(2.5);
        writer.EndRow();
        writer.BeginRow(3);
        writer.EndRow();
        writer.EndWorksheet(1, 0, 2, 2);
        EXPECT_TRUE(writer.FEndWorkbook());
        EXPECT_FALSE(writer.FOpen());
    }
    const std::string strExpected =
        std::string(s_szHead) + "\t<Worksheet ss:Name=\"Stats &amp; &quot;more&quot;\">\n"
                                "\t\t<Table>\n"
                                "\t\t\t<Row>\n"
                                "\t\t\t\t<Cell><Data ss:Type=\"String\">a&lt;b</Data></Cell>\n"
                                "\t\t\t\t<Cell><Data ss:Type=\"Number\">2.5</Data></Cell>\n"
                                "\t\t\t</Row>\n"
                                "\t\t\t<Row ss:Index=\"3\"/>\n"
                                "\t\t</Table>\n"
                                "\t\t<WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\">\n"
                                "\t\t\t<Selected/>\n"
                                "\t\t\t<FreezePanes/>\n"
                                "\t\t\t<FrozenNoSplit/>\n"
                                "\t\t\t<SplitHorizontal>1</SplitHorizontal>\n"
                                "\t\t\t<TopRowBottomPane>1</TopRowBottomPane>\n"
                                "\t\t\t<ActivePane>2</ActivePane>\n"
                                "\t\t\t<Panes>\n"
                                "\t\t\t\t<Pane><Number>3</Number></Pane>\n"
                                "\t\t\t\t<Pane><Number>2</Number></Pane>\n"
                                "\t\t\t</Panes>\n"
                                "\t\t</WorksheetOptions>\n"
                                "\t\t\t<AutoFilter x:Range=\"R1C1:R2C2\" "
                                "xmlns=\"urn:schemas-microsoft-com:office:excel\"/>\n"
                                "\t</Worksheet>\n"
                                "</Workbook>\n";
    EXPECT_EQ(StrFile(strDir + "/report.xml"), strExpected);
}

TEST(ExcelXmlWriter, FrozenPanesByRowsAndColumns)
{
    const struct
    {
        int cRow, cCol;
        const char *pszSplits;
        int nActive;
        const char *pszPanes;
    } s_acase[] = {
        {0, 2, "<SplitVertical>2</SplitVertical>\n\t\t\t<LeftColumnRightPane>2</LeftColumnRightPane>", 1,
         "31"},
        {3, 2,
         "<SplitHorizontal>3</SplitHorizontal>\n\t\t\t<TopRowBottomPane>3</TopRowBottomPane>\n"
         "\t\t\t<SplitVertical>2</SplitVertical>\n\t\t\t<LeftColumnRightPane>2</LeftColumnRightPane>",
         0, "3120"},
    };
    const std::string strDir = qmtest::MakeTempDir("xlspanes");
    for (const auto &c : s_acase) {
        CExcelXmlWriter writer;
        ASSERT_TRUE(writer.FBeginWorkbook(strDir.c_str(), "p.xml"));
        writer.BeginWorksheet("s");
        writer.BeginRow(0);
        writer.AddCellNumber(1);
        writer.EndWorksheet(c.cRow, c.cCol, 0, 0);
        ASSERT_TRUE(writer.FEndWorkbook());
        const std::string str = StrFile(strDir + "/p.xml");
        EXPECT_NE(str.find(std::string("\t\t\t<FrozenNoSplit/>\n\t\t\t") + c.pszSplits +
                           "\n\t\t\t<ActivePane>" + std::to_string(c.nActive) + "</ActivePane>"),
                  std::string::npos)
            << str;
        std::string strPanes;
        for (const char *pch = c.pszPanes; *pch; ++pch)
            strPanes += std::string("\t\t\t\t<Pane><Number>") + *pch + "</Number></Pane>\n";
        EXPECT_NE(str.find("<Panes>\n" + strPanes + "\t\t\t</Panes>\n"), std::string::npos) << str;
        EXPECT_EQ(str.find("AutoFilter"), std::string::npos);
    }
}

TEST(ExcelXmlWriter, EmptyTableAndOpenRowStillNestCorrectly)
{
    const std::string strDir = qmtest::MakeTempDir("xlsempty");
    CExcelXmlWriter writer;
    ASSERT_TRUE(writer.FBeginWorkbook(strDir.c_str(), "e.xml"));
    writer.BeginWorksheet("empty");
    writer.EndWorksheet(0, 0, 0, 0);
    writer.BeginWorksheet("open row");
    writer.BeginRow(0);
    writer.AddCellString("x");
    // The row is still open when the workbook ends.
    ASSERT_TRUE(writer.FEndWorkbook());
    EXPECT_EQ(StrFile(strDir + "/e.xml"), std::string(s_szHead) +
                                              "\t<Worksheet ss:Name=\"empty\">\n"
                                              "\t\t<Table/>\n"
                                              "\t</Worksheet>\n"
                                              "\t<Worksheet ss:Name=\"open row\">\n"
                                              "\t\t<Table>\n"
                                              "\t\t\t<Row>\n"
                                              "\t\t\t\t<Cell><Data ss:Type=\"String\">x</Data></Cell>\n"
                                              "\t\t\t</Row>\n"
                                              "\t\t</Table>\n"
                                              "\t</Worksheet>\n"
                                              "</Workbook>\n");
}

TEST(ExcelXmlWriter, ElementsIndentAtMostTenTabs)
{
    const std::string strDir = qmtest::MakeTempDir("xlsdeep");
    CExcelXmlWriter writer;
    ASSERT_TRUE(writer.FBeginWorkbook(strDir.c_str(), "d.xml"));
    for (int i = 0; i < 12; ++i)
        writer.OpenElement(CStr("E"));
    EXPECT_STREQ(writer.Indent(), "\t\t\t\t\t\t\t\t\t\t");
    writer.OpenElement(CStr("Leaf"));
    writer.WriteAttribute("v", "%d", 5);
    writer.CloseElement();
    writer.CloseElement();
    ASSERT_TRUE(writer.FEndWorkbook());
    const std::string str = StrFile(strDir + "/d.xml");
    const std::string strTabs(10, '\t');
    EXPECT_NE(str.find(">\n" + strTabs + "<Leaf v=\"5\"/>\n" + strTabs + "</E>\n"), std::string::npos) << str;
    EXPECT_NE(str.find(">\n" + std::string(9, '\t') + "<E>\n"), std::string::npos) << str;
}

TEST(ExcelXmlWriter, EscapeXmlText)
{
    const struct
    {
        const char *pszIn;
        const char *pszOut;
    } s_acase[] = {
        {"a\n\"b\"", "a&#xa;&quot;b&quot;"}, {"<&>", "&lt;&amp;&gt;"},       {"bell\x07!", "bell##!"},
        {"tab\tcr\r", "tab\tcr\r"},          {"caf\xC3\xA9", "caf\xC3\xA9"},
    };
    for (const auto &c : s_acase) {
        CAry<char> aryBuf;
        EXPECT_STREQ(EscapeXmlText(c.pszIn, &aryBuf), c.pszOut) << c.pszOut;
    }
    CAry<char> aryBuf;
    const char *psz = "plain";
    EXPECT_EQ(EscapeXmlText(psz, &aryBuf), psz);
}

TEST(ExcelXmlWriter, FileNamesOutsideTheExportFolderAreRefused)
{
    const std::string strRoot = qmtest::MakeTempDir("xlsrefuse");
    const std::string strDir = strRoot + "/export";
    const char *const s_apszName[] = {"../escape.xml", "..",   "a/b.xml", "/tmp/abs.xml",
                                      "a\\b.xml",      "x..y", ""};
    for (const char *pszName : s_apszName) {
        CExcelXmlWriter writer;
        EXPECT_FALSE(writer.FBeginWorkbook(strDir.c_str(), pszName)) << pszName;
        EXPECT_FALSE(writer.FOpen());
    }
    CExcelXmlWriter writer;
    EXPECT_FALSE(writer.FBeginWorkbook(strDir.c_str(), nullptr));
    EXPECT_FALSE(std::filesystem::exists(strRoot + "/escape.xml"));
    EXPECT_TRUE(std::filesystem::is_empty(strRoot));
}

TEST(ExcelXmlWriter, FailedWritesAreReported)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this machine";
    CExcelXmlWriter writer;
    ASSERT_TRUE(writer.FBeginWorkbook("/dev", "full"));
    writer.BeginWorksheet("s");
    writer.BeginRow(0);
    writer.AddCellString("lost");
    EXPECT_FALSE(writer.FEndWorkbook());
    EXPECT_FALSE(writer.FOpen());

    // A folder that cannot hold the file.
    const std::string strDir = qmtest::MakeTempDir("xlsfail");
    std::ofstream(strDir + "/notadir") << "x";
    CExcelXmlWriter writerBlocked;
    EXPECT_FALSE(writerBlocked.FBeginWorkbook((strDir + "/notadir").c_str(), "a.xml"));
}
