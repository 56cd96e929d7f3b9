#include "ne/core/spreadsheet.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

constexpr int kcTabMax = 10;
constexpr char s_szTabs[kcTabMax + 1] = "\t\t\t\t\t\t\t\t\t\t";

constexpr SStrLitT s_litWorkbook{"Workbook"};
constexpr SStrLitT s_litWorksheet{"Worksheet"};
constexpr SStrLitT s_litTable{"Table"};
constexpr SStrLitT s_litRow{"Row"};

constexpr char s_szDeclaration[] = "<?xml version=\"1.0\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n";
constexpr char s_szNsSpreadsheet[] = "urn:schemas-microsoft-com:office:spreadsheet";
constexpr char s_szNsOffice[] = "urn:schemas-microsoft-com:office:office";
constexpr char s_szNsExcel[] = "urn:schemas-microsoft-com:office:excel";

// A plain name inside the export folder: nothing that could climb out of it
// or name another folder.
bool FSafeFileName(const char *psz)
{
    return psz && psz[0] && !std::strchr(psz, '/') && !std::strchr(psz, '\\') && !std::strstr(psz, "..");
}

} // namespace

const char *EscapeXmlText(const char *psz, CAry<char> *paryBuf)
{
    const char *pchCopied = psz; // first byte not yet in the buffer
    paryBuf->m_c = 0;
    for (const char *pch = psz; *pch; ++pch) {
        const auto b = uint8_t(*pch);
        const char *pszRepl = nullptr;
        switch (b) {
        case '\n':
            pszRepl = "&#xa;";
            break;
        case '"':
            pszRepl = "&quot;";
            break;
        case '&':
            pszRepl = "&amp;";
            break;
        case '<':
            pszRepl = "&lt;";
            break;
        case '>':
            pszRepl = "&gt;";
            break;
        case '\t':
        case '\r':
            break;
        default:
            if (b < 0x20)
                pszRepl = "##";
            break;
        }
        if (!pszRepl)
            continue;
        paryBuf->AppendBytes(int(pch - pchCopied), pchCopied);
        paryBuf->AppendSz(pszRepl);
        pchCopied = pch + 1;
    }
    if (pchCopied == psz)
        return psz;
    paryBuf->AppendSz(pchCopied);
    paryBuf->Append('\0');
    return paryBuf->m_pv;
}

CExcelXmlWriter::~CExcelXmlWriter()
{
    if (m_pfile)
        FEndWorkbook();
}

void CExcelXmlWriter::Write(const char *psz)
{
    if (m_pfile && std::fputs(psz, m_pfile) < 0)
        m_fWriteFailed = true;
}

void CExcelXmlWriter::WriteF(const char *pszFormat, ...)
{
    if (!m_pfile)
        return;
    va_list args;
    va_start(args, pszFormat);
    if (std::vfprintf(m_pfile, pszFormat, args) < 0)
        m_fWriteFailed = true;
    va_end(args);
}

bool CExcelXmlWriter::FBeginWorkbook(const char *pszFolder, const char *pszFileName)
{
    if (m_pfile) {
        std::fprintf(stderr, "Spreadsheet: a workbook is already open (%s)\n", m_strPath.Psz());
        return false;
    }
    if (!FSafeFileName(pszFileName) || !pszFolder || !pszFolder[0]) {
        std::fprintf(stderr, "Spreadsheet: refused file name \"%s\"\n", pszFileName ? pszFileName : "");
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(pszFolder, ec);
    CStr::Format(&m_strPath, "%s/%s", pszFolder, pszFileName);
    m_pfile = std::fopen(m_strPath.Psz(), "wb");
    if (!m_pfile) {
        std::fprintf(stderr, "Spreadsheet: cannot create %s (%s)\n", m_strPath.Psz(), std::strerror(errno));
        return false;
    }
    m_aryElem.ReleaseAll();
    m_fTagOpen = false;
    m_fLineDone = true;
    m_fInWorksheet = m_fInTable = m_fInRow = false;
    m_fWriteFailed = false;

    Write(s_szDeclaration);
    OpenElement(s_litWorkbook);
    WriteAttribute("xmlns", "%s", s_szNsSpreadsheet);
    WriteAttribute("xmlns:o", "%s", s_szNsOffice);
    WriteAttribute("xmlns:x", "%s", s_szNsExcel);
    WriteAttribute("xmlns:ss", "%s", s_szNsSpreadsheet);
    return true;
}

bool CExcelXmlWriter::FEndWorkbook()
{
    if (!m_pfile)
        return false;
    EndRow();
    if (m_fInWorksheet)
        EndWorksheet(0, 0, 0, 0);
    while (!m_aryElem.FEmpty())
        CloseElement();
    if (std::fflush(m_pfile) != 0)
        m_fWriteFailed = true;
    if (std::fclose(m_pfile) != 0)
        m_fWriteFailed = true;
    m_pfile = nullptr;
    if (m_fWriteFailed)
        std::fprintf(stderr, "Spreadsheet: writing %s failed\n", m_strPath.Psz());
    return !m_fWriteFailed;
}

const char *CExcelXmlWriter::Indent() const
{
    const int c = m_aryElem.C() < kcTabMax ? m_aryElem.C() : kcTabMax;
    return s_szTabs + (kcTabMax - c);
}

void CExcelXmlWriter::StartContent()
{
    if (m_fTagOpen) {
        Write(">\n");
        m_fTagOpen = false;
        m_fLineDone = true;
    } else if (!m_fLineDone) {
        Write("\n");
        m_fLineDone = true;
    }
}

void CExcelXmlWriter::OpenElement(const CStr &strName)
{
    StartContent();
    WriteF("%s<%s", Indent(), strName.Psz());
    m_aryElem.Append(strName);
    m_fTagOpen = true;
    m_fLineDone = false;
}

void CExcelXmlWriter::CloseElement()
{
    if (m_aryElem.FEmpty())
        return;
    CStr strName = m_aryElem[m_aryElem.C() - 1];
    m_aryElem[m_aryElem.C() - 1].~CStr();
    --m_aryElem.m_c;
    if (m_fTagOpen) {
        Write("/>\n");
        m_fTagOpen = false;
        m_fLineDone = true;
        return;
    }
    if (!m_fLineDone)
        Write("\n");
    WriteF("%s</%s>\n", Indent(), strName.Psz());
    m_fLineDone = true;
}

void CExcelXmlWriter::WriteAttribute(const char *pszName, const char *pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    CStr strValue;
    CStr::FormatV(&strValue, pszFormat, args);
    va_end(args);
    CAry<char> aryBuf(MEMK_String);
    WriteF(" %s=\"%s\"", pszName, EscapeXmlText(strValue.Psz(), &aryBuf));
}

void CExcelXmlWriter::WriteRaw(const CStr &str)
{
    Write(str.Psz());
}

void CExcelXmlWriter::BeginWorksheet(const char *pszName)
{
    OpenElement(s_litWorksheet);
    WriteAttribute("ss:Name", "%s", pszName ? pszName : "");
    OpenElement(s_litTable);
    m_fInWorksheet = true;
    m_fInTable = true;
}

void CExcelXmlWriter::BeginRow(int index)
{
    OpenElement(s_litRow);
    if (index > 0)
        WriteAttribute("ss:Index", "%d", index);
    m_fInRow = true;
}

void CExcelXmlWriter::EndRow()
{
    if (!m_fInRow)
        return;
    CloseElement();
    m_fInRow = false;
}

void CExcelXmlWriter::EndWorksheet(int cRowSplit, int cColSplit, int cRowFilter, int cColFilter)
{
    // A row left open would otherwise be closed in the table's place. An
    // empty table is closed as an empty element.
    EndRow();
    if (m_fInTable) {
        CloseElement();
        m_fInTable = false;
    }
    StartContent();
    const char *pszIndent = Indent();
    if (cRowSplit || cColSplit) {
        const char *p = pszIndent;
        WriteF("%s<WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\">\n%s\t<Selected/>\n%s\t<"
               "FreezePanes/>\n%s\t<FrozenNoSplit/>\n",
               p, p, p, p);
        if (cRowSplit)
            WriteF("%s\t<SplitHorizontal>%d</SplitHorizontal>\n%s\t<TopRowBottomPane>%d</TopRowBottomPane>\n",
                   p, cRowSplit, p, cRowSplit);
        if (cColSplit)
            WriteF(
                "%s\t<SplitVertical>%d</SplitVertical>\n%s\t<LeftColumnRightPane>%d</LeftColumnRightPane>\n",
                p, cColSplit, p, cColSplit);
        const int nActivePane = (cRowSplit && cColSplit) ? 0 : (cRowSplit ? 2 : 1);
        WriteF("%s\t<ActivePane>%d</ActivePane>\n%s\t<Panes>\n%s\t\t<Pane><Number>3</Number></Pane>\n", p,
               nActivePane, p, p);
        if (cColSplit)
            WriteF("%s\t\t<Pane><Number>1</Number></Pane>\n", p);
        if (cRowSplit)
            WriteF("%s\t\t<Pane><Number>2</Number></Pane>\n", p);
        if (cRowSplit && cColSplit)
            WriteF("%s\t\t<Pane><Number>0</Number></Pane>\n", p);
        WriteF("%s\t</Panes>\n%s</WorksheetOptions>\n", p, p);
    }
    if (cRowFilter && cColFilter)
        WriteF("%s\t<AutoFilter x:Range=\"R1C1:R%dC%d\" xmlns=\"urn:schemas-microsoft-com:office:excel\"/>\n",
               pszIndent, cRowFilter, cColFilter);
    if (m_fInWorksheet) {
        CloseElement();
        m_fInWorksheet = false;
    }
}

void CExcelXmlWriter::AddCell(const char *pszType, const char *pszData)
{
    StartContent();
    WriteF("%s<Cell><Data ss:Type=\"%s\">%s</Data></Cell>\n", Indent(), pszType, pszData);
}

void CExcelXmlWriter::AddCellString(const char *psz)
{
    CAry<char> aryBuf(MEMK_String);
    AddCell("String", EscapeXmlText(psz ? psz : "", &aryBuf));
}

void CExcelXmlWriter::AddCellNumber(double g)
{
    // A Number cell must hold a number; infinities and NaN keep their text.
    if (!std::isfinite(g)) {
        AddCell("String", std::isnan(g) ? "nan" : (g > 0 ? "inf" : "-inf"));
        return;
    }
    constexpr int kcchNumber = 32;
    char ach[kcchNumber];
    std::snprintf(ach, sizeof(ach), "%.15g", g);
    AddCell("Number", ach);
}
