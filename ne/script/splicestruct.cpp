#include "ne/script/splicestruct.h"

#include "extern/qvapp/Src/qvlog.h"
#include "ne/core/slotheap.h"
#include "ne/script/materialise.h"
#include "ne/script/scriptvalue.h"
#include "ne/script/slotheaps.h"

#include <cstring>
#include <iterator>

namespace {

// One row of the layout table: the type's name where it is known (for checking the hash),
// and the fields with their types by name.
struct SLayoutRow
{
    uint64_t hashType;
    const char *pszType;
    struct
    {
        uint64_t hashName;
        const char *pszType;
    } afield[kcSpliceStructFieldMax];
};

#define SPLICE_STRUCT_LAYOUT(hash, name, ...) {hash, name, {__VA_ARGS__}},
constexpr SLayoutRow s_arow[] = {
#include "ne/script/data/splicestructlayouts.inc"
};
#undef SPLICE_STRUCT_LAYOUT
constexpr int kcLayout = int(std::size(s_arow));

// The layouts built from the rows on first use; constant after.
struct SLayoutTable
{
    SSpliceStructDesc adesc[kcLayout];
    SSpliceFieldDesc aafield[kcLayout][kcSpliceStructFieldMax];
    vark aakind[kcLayout][kcSpliceStructFieldMax];

    SLayoutTable()
    {
        for (int iRow = 0; iRow < kcLayout; ++iRow) {
            const SLayoutRow &row = s_arow[iRow];
            int cField = 0;
            while (cField < kcSpliceStructFieldMax && row.afield[cField].pszType) {
                const int32_t type = SpliceTypeFromName(row.afield[cField].pszType);
                aafield[iRow][cField] = {row.afield[cField].hashName, type};
                aakind[iRow][cField] = VarkFromSpliceType(type);
                ++cField;
            }
            adesc[iRow] = {row.hashType, aafield[iRow], uint64_t(cField), {aakind[iRow], uint64_t(cField)}};
        }
    }
};

const SLayoutTable &LayoutTable()
{
    static const SLayoutTable s_table;
    return s_table;
}

int CbAlignOf(vark vk)
{
    const int cbAlign = VarkAlign(vk);
    return cbAlign < 1 ? 1 : cbAlign;
}

int IbAligned(int ib, int cbAlign)
{
    return (ib + cbAlign - 1) / cbAlign * cbAlign;
}

// Places the fields in order, each at the next multiple of its kind's alignment, writing
// their offsets to aib (when given); answers the end of the last one.
int IbLayOut(const vark *akind, int cKind, int *aib)
{
    int ib = 0;
    for (int i = 0; i < cKind; ++i) {
        ib = IbAligned(ib, CbAlignOf(akind[i]));
        if (aib)
            aib[i] = ib;
        ib += VarkSize(akind[i]);
    }
    return ib;
}

uint8_t *PbField(void *pvData, int ib)
{
    return static_cast<uint8_t *>(pvData) + ib;
}

// Copies a value of the kind into a slot that holds nothing, taking its reference.
void CopyValueInit(void *pvDst, const void *pvSrc, vark vk)
{
    memcpy(pvDst, pvSrc, size_t(VarkSize(vk)));
    if (FVarkIsRef(vk))
        ScriptValue::Retain(pvDst, vk);
}

} // namespace

const SSpliceStructDesc *PSpliceStructDescFromHash(uint64_t hashType)
{
    const SLayoutTable &table = LayoutTable();
    for (const SSpliceStructDesc &desc : table.adesc) {
        if (desc.hashType == hashType)
            return &desc;
    }
    return nullptr;
}

const SSpliceStructDesc *PSpliceStructDescs(int *pc)
{
    *pc = kcLayout;
    return LayoutTable().adesc;
}

int StructLayoutSize(const vark *akind, int cKind)
{
    if (cKind > kcSpliceStructFieldMax)
        return -1;
    int cbAlignMax = 1;
    for (int i = 0; i < cKind; ++i) {
        const int cbAlign = CbAlignOf(akind[i]);
        cbAlignMax = cbAlign > cbAlignMax ? cbAlign : cbAlignMax;
    }
    return IbAligned(IbLayOut(akind, cKind, nullptr), cbAlignMax);
}

int SLayout::GetFieldOffset(const SSpliceStructDesc *pdesc, uint64_t hashField)
{
    if (!pdesc || pdesc->cField > uint64_t(kcSpliceStructFieldMax))
        return -1;
    int aib[kcSpliceStructFieldMax];
    IbLayOut(pdesc->kinds.akind, int(pdesc->cField), aib);
    for (uint64_t i = 0; i < pdesc->cField; ++i) {
        if (pdesc->afield[i].hashName == hashField)
            return aib[i];
    }
    return -1;
}

CSpliceStruct *CSpliceStruct::PNewRecord(const vark *akind, uint64_t cKind, uint8_t mode)
{
    if (cKind > uint64_t(kcSpliceStructFieldMax)) {
        qv::LogChannel("Script", "CSpliceStruct: a layout of %llu fields is refused (at most %d)\n",
                       static_cast<unsigned long long>(cKind), kcSpliceStructFieldMax);
        return nullptr;
    }
    void *pv = g_slotheapSpliceStruct.PvAlloc();
    if (!pv)
        return nullptr;
    CSpliceStruct *pstruct = static_cast<CSpliceStruct *>(pv);
    memset(pstruct, 0, sizeof(*pstruct));
    memcpy(pstruct->fieldKinds, akind, size_t(cKind));
    pstruct->fieldCount = uint8_t(cKind);
    pstruct->mode = mode;
    pstruct->size = uint32_t(StructLayoutSize(akind, int(cKind)));
    return pstruct;
}

bool CSpliceStruct::FCopyBlock(const void *pvData)
{
    void *pvBlock = nullptr;
    if (size > 0) {
        pvBlock = CBinnedSlotHeaps::PvAlloc(size);
        if (!pvBlock)
            return false;
        memcpy(pvBlock, pvData, size);
    }
    data = pvBlock;
    mode = kModeOwned;
    return true;
}

CSpliceStruct *CSpliceStruct::PNew(const SSpliceStructDesc *pdesc, const void *const *apvField)
{
    if (!pdesc)
        return nullptr;
    CSpliceStruct *pstruct = PNewRecord(pdesc->kinds.akind, pdesc->kinds.cKind, kModeOwned);
    if (!pstruct)
        return nullptr;
    if (pstruct->size > 0) {
        pstruct->data = CBinnedSlotHeaps::PvAlloc(pstruct->size);
        if (!pstruct->data) {
            g_slotheapSpliceStruct.Free(pstruct);
            return nullptr;
        }
        memset(pstruct->data, 0, pstruct->size);
    }
    int aib[kcSpliceStructFieldMax];
    pstruct->GetFieldOffsets(aib);
    for (int i = 0; i < pstruct->fieldCount; ++i)
        CopyValueInit(PbField(pstruct->data, aib[i]), apvField[i], pstruct->fieldKinds[i]);
    return pstruct;
}

CSpliceStruct *CSpliceStruct::CSpliceStructFrom(const SSpliceStructKinds *pkinds, const void *pvData,
                                                uint8_t mode)
{
    if (!pkinds)
        return nullptr;
    CSpliceStruct *pstruct = PNewRecord(pkinds->akind, pkinds->cKind, mode);
    if (!pstruct)
        return nullptr;
    bool fMaterialise = false;
    if (mode == kModeConstant) {
        for (int i = 0; i < pstruct->fieldCount; ++i)
            fMaterialise = fMaterialise || FVarkNeedsFixup(pstruct->fieldKinds[i]);
    }
    if (mode == kModeOwned || fMaterialise) {
        if (!pstruct->FCopyBlock(pvData)) {
            g_slotheapSpliceStruct.Free(pstruct);
            return nullptr;
        }
        if (!fMaterialise) {
            pstruct->RetainFields();
            return pstruct;
        }
        // The constant's fields hold no references; materialising gives each its own.
        int aib[kcSpliceStructFieldMax];
        pstruct->GetFieldOffsets(aib);
        for (int i = 0; i < pstruct->fieldCount; ++i)
            MaterialiseValue(PbField(pstruct->data, aib[i]), pstruct->fieldKinds[i], nullptr);
        return pstruct;
    }
    pstruct->data = const_cast<void *>(pvData);
    return pstruct;
}

CSpliceStruct *CSpliceStruct::CSpliceStructCopy(const CSpliceStruct *pstructOther)
{
    if (!pstructOther)
        return nullptr;
    const SSpliceStructKinds kinds = {pstructOther->fieldKinds, pstructOther->fieldCount};
    return CSpliceStructFrom(&kinds, pstructOther->data, kModeOwned);
}

void CSpliceStruct::GetFieldOffsets(int aib[kcSpliceStructFieldMax]) const
{
    IbLayOut(fieldKinds, fieldCount, aib);
}

void CSpliceStruct::ForEachRefField(void (*pfn)(void *pslot, vark vk))
{
    int aib[kcSpliceStructFieldMax];
    GetFieldOffsets(aib);
    for (int i = 0; i < fieldCount; ++i) {
        if (FVarkIsRef(fieldKinds[i]))
            pfn(PbField(data, aib[i]), fieldKinds[i]);
    }
}

void CSpliceStruct::RetainFields()
{
    ForEachRefField(&ScriptValue::Retain);
}

void CSpliceStruct::Release()
{
    if (--refcount != 0)
        return;
    if (mode == kModeOwned) {
        ForEachRefField(&ScriptValue::Release);
        CBinnedSlotHeaps::Free(size, data);
    }
    g_slotheapSpliceStruct.Free(this);
}

void CSpliceStruct::SetField(int ib, const void *pvValue, vark vk)
{
    if (mode == kModeConstant) {
        if (!FCopyBlock(data))
            return;
        RetainFields();
    }
    void *pvField = PbField(data, ib);
    if (FVarkIsRef(vk))
        ScriptValue::Assign(pvField, pvValue, vk);
    else
        memcpy(pvField, pvValue, size_t(VarkSize(vk)));
}
