#pragma once

#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"

#include <cstdint>

class CExcelXmlWriter;

constexpr int32_t kcidExcelThunk = 668;

// A spreadsheet writer for scripts' data exports: the workbook writer, null while no
// workbook is open (its natives then do nothing). Counted; main thread.
class CExcelThunk final : public CBasic
{
public:
    QM_CLASS_IDENTITY(kcidExcelThunk)
    ~CExcelThunk() override;

    // Worksheets are always named "sheet".
    void BeginWorksheet();
    // A row without a place of its own (no index).
    void BeginRow();
    void EndRow();
    // No pane split, no filter.
    void EndWorksheet();
    // Closes the workbook and frees the writer.
    void Destroy();

    CExcelXmlWriter *m_pwriter = nullptr; // owned
};
