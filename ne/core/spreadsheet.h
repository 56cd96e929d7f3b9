#pragma once

#include "ne/core/ary.h"
#include "ne/core/str.h"
#include "ne/core/strary.h"

#include <cstdio>

// Writes a workbook in the XML Spreadsheet 2003 format: worksheets holding a
// table of rows of cells, optionally frozen panes and an auto-filter. Elements
// are indented by depth with tabs. One thread owns a writer.
class CExcelXmlWriter
{
public:
    CExcelXmlWriter() = default;
    CExcelXmlWriter(const CExcelXmlWriter &) = delete;
    CExcelXmlWriter &operator=(const CExcelXmlWriter &) = delete;
    // Ends a workbook still open.
    ~CExcelXmlWriter();

    // Creates pszFileName in the export folder (made when missing) and writes
    // the XML declaration and the Workbook start. The name must be a plain
    // file name: empty names and names with "..", "/" or "\" are refused.
    // False, with a log line, when refused or when the file cannot be created.
    bool FBeginWorkbook(const char *pszFolder, const char *pszFileName);
    // Ends the open row and worksheet, closes every element and the file.
    // False when any write of the workbook failed.
    bool FEndWorkbook();
    bool FOpen() const { return m_pfile != nullptr; }

    void OpenElement(const CStr &strName);
    void CloseElement();
    // The value is formatted, then escaped.
    void WriteAttribute(const char *pszName, const char *pszFormat, ...)
        __attribute__((format(printf, 3, 4)));
    void WriteRaw(const CStr &str);
    // min(depth, 10) tabs.
    const char *Indent() const;

    void BeginWorksheet(const char *pszName);
    // An index above 0 places the row there.
    void BeginRow(int index);
    void EndRow();
    // Split rows and columns freeze the panes; filter rows and columns (both
    // non-zero) set an auto-filter over R1C1 to that corner.
    void EndWorksheet(int cRowSplit, int cColSplit, int cRowFilter, int cColFilter);

    // One cell of the open row.
    void AddCellString(const char *psz);
    void AddCellNumber(double g);

    std::FILE *m_pfile = nullptr;
    CStrAry m_aryElem{MEMK_String}; // open elements, innermost last
    bool m_fTagOpen = false;        // the innermost start tag still lacks its ">"
    bool m_fLineDone = true;        // the output stands at the start of a line
    bool m_fInWorksheet = false;
    bool m_fInTable = false;
    bool m_fInRow = false;
    bool m_fWriteFailed = false; // sticky: some write of this workbook was lost

private:
    void Write(const char *psz);
    void WriteF(const char *pszFormat, ...) __attribute__((format(printf, 2, 3)));
    // Ends an open start tag, or the current line, before new content.
    void StartContent();
    void AddCell(const char *pszType, const char *pszData);

    CStr m_strPath; // for log lines
};

// Escapes text for attribute values and cell data: newline "&#xa;", the
// double quote, ampersand and angle brackets as entities, other control bytes
// but tab and carriage return as "##". Returns psz itself when nothing needed
// escaping, else the escaped copy built in *paryBuf.
const char *EscapeXmlText(const char *psz, CAry<char> *paryBuf);
