#include "ne/reflect/classrec.h"

#include "ne/reflect/classfactory.h"
#include "ne/reflect/loadable.h"
#include "ne/reflect/loadhooks.h"

SClassRecord g_aclassrec[kcClassRecord] = {};

// The loadable root is owned here; it is never created by id.
extern const uint32_t g_cbSLoadable = sizeof(SLoadable);

// Factory, destroy function and instance size of every class, from the class
// rows: the symbols come from the generated classes or from the class's owner.
#define CLASS(cid, cidParent, cidLast, Name, Parent, Tag, Home, fCreate, fVtable, fWeak, fA, fB)             \
    QM_CLASS_DECLARE(Name, fCreate)
#include "ne/reflect/data/classes_basic.inc"
#include "ne/reflect/data/classes_data.inc"
#include "ne/reflect/data/classes_fx.inc"
#undef CLASS

namespace {

struct SClassRow
{
    int32_t cidParent;
    int32_t cidLast;
    PfnClassCreate pfnCreate;
    PfnClassDestroy pfnDestroy;
    const uint32_t *pcbInstance;
    uint8_t fFlagA;
    uint8_t fFlagB;
};

constexpr SClassRow s_aclassrow[kcClassRecord] = {
#define CLASS(cid, cidParent, cidLast, Name, Parent, Tag, Home, fCreate, fVtable, fWeak, fA, fB)             \
    {cidParent, cidLast, QM_CLASS_CREATE(Name, fCreate), QM_CLASS_DESTROY(Name, fCreate), &g_cb##Name,       \
     fA,        fB},
#include "ne/reflect/data/classes_basic.inc"
#include "ne/reflect/data/classes_data.inc"
#include "ne/reflect/data/classes_fx.inc"
#undef CLASS
};

PfnLoadHook *PpfnHook(SClassRecord *pclassrec, int slot)
{
    PfnLoadHook *apfn[] = {&pclassrec->m_pmfnPostLoad, &pclassrec->m_pmfnActivate, &pclassrec->m_pmfnUnlink,
                           &pclassrec->m_pmfnDeactivate};
    return apfn[slot];
}

// Writes every record in id order, each record's fields in field order. A
// data class holds its parent's hook in every slot it does not define; the
// rows are in pre-order, so the parent is always written first.
struct SClassTableInit
{
    SClassTableInit()
    {
        for (int32_t cid = 0; cid < kcClassRecord; ++cid) {
            const SClassRow &row = s_aclassrow[cid];
            SClassRecord &rec = g_aclassrec[cid];
            rec.m_pclassrecParent = row.cidParent >= 0 ? &g_aclassrec[row.cidParent] : nullptr;
            rec.m_cid = cid;
            rec.m_cidLast = row.cidLast;
            if (cid >= kcidSpawnable && cid <= kcidSpawnableLast)
                rec.m_pclassrecLinked = &g_aclassrec[cid + kcidDataOffset];
            else if (cid >= kcidSpawnableData && cid <= kcidLoadableLast)
                rec.m_pclassrecLinked = &g_aclassrec[cid - kcidDataOffset];
            else
                rec.m_pclassrecLinked = nullptr;
            rec.m_pfnCreate = row.pfnCreate;
            rec.m_pfnDestroy = row.pfnDestroy;
            bool fData = cid >= kcidLoadable && cid <= kcidLoadableLast;
            for (int slot = 0; slot < kcLoadHookSlot; ++slot) {
                PfnLoadHook pfn = nullptr;
                if (fData) {
                    pfn = PfnLoadHookOverride(cid, slot);
                    if (!pfn)
                        pfn =
                            rec.m_pclassrecParent ? *PpfnHook(rec.m_pclassrecParent, slot) : LoadHookDefault;
                }
                *PpfnHook(&rec, slot) = pfn;
            }
            rec.m_pfnSpare = fData ? ClassSpareNoop : nullptr;
            rec.m_wSpareA = 0;
            rec.m_wSpareB = 0;
            rec.m_fFlagA = row.fFlagA;
            rec.m_fFlagB = row.fFlagB;
            rec.m_cbInstance = *row.pcbInstance;
        }
    }
};

const SClassTableInit s_classtableinit;

} // namespace

const SClassRecord *PClassRecordFromClassId(int32_t cid)
{
    return cid >= 0 && cid < kcClassRecord ? &g_aclassrec[cid] : nullptr;
}

bool FClassIdIsA(int32_t cid, int32_t cidBase)
{
    if (cidBase < 0 || cidBase >= kcClassRecord)
        return false;
    return cidBase <= cid && cid <= g_aclassrec[cidBase].m_cidLast;
}

void LoadHookDefault(SLoadable *) {}

void ClassSpareNoop() {}
