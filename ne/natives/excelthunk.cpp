#include "ne/natives/excelthunk.h"

#include "ne/core/spreadsheet.h"
#include "ne/natives/nativeblock.h"
#include "ne/natives/nativebodies.h"

CExcelThunk::~CExcelThunk()
{
    Destroy();
}

void CExcelThunk::BeginWorksheet()
{
    if (m_pwriter)
        m_pwriter->BeginWorksheet("sheet");
}

void CExcelThunk::BeginRow()
{
    if (m_pwriter)
        m_pwriter->BeginRow(0);
}

void CExcelThunk::EndRow()
{
    if (m_pwriter)
        m_pwriter->EndRow();
}

void CExcelThunk::EndWorksheet()
{
    if (m_pwriter)
        m_pwriter->EndWorksheet(0, 0, 0, 0);
}

void CExcelThunk::Destroy()
{
    if (!m_pwriter)
        return;
    m_pwriter->FEndWorkbook();
    delete m_pwriter;
    m_pwriter = nullptr;
}

CExcelThunk *NativeXltCreate(const CGlobalNativeCtx *)
{
    return new CExcelThunk;
}

// The member natives. BEGIN_WORKBOOK and BEGIN_WORKSHEET (name: OID = nil): the name at 0,
// which neither reads.
void ExcelBeginWorkbookNative(CBasic *, void *pvArgs, uint32_t grfSupplied)
{
    if (!(grfSupplied & 1u))
        NativeBlock::Put<uint64_t>(static_cast<uint8_t *>(pvArgs), ~uint64_t(0));
}

void ExcelBeginWorksheetNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied)
{
    if (!(grfSupplied & 1u))
        NativeBlock::Put<uint64_t>(static_cast<uint8_t *>(pvArgs), ~uint64_t(0));
    static_cast<CExcelThunk *>(pbasic)->BeginWorksheet();
}

void ExcelBeginRowNative(CBasic *pbasic, void *, uint32_t)
{
    static_cast<CExcelThunk *>(pbasic)->BeginRow();
}

void ExcelEndRowNative(CBasic *pbasic, void *, uint32_t)
{
    static_cast<CExcelThunk *>(pbasic)->EndRow();
}

void ExcelEndWorksheetNative(CBasic *pbasic, void *, uint32_t)
{
    static_cast<CExcelThunk *>(pbasic)->EndWorksheet();
}

void ExcelEndWorkbookNative(CBasic *pbasic, void *, uint32_t)
{
    static_cast<CExcelThunk *>(pbasic)->Destroy();
}
