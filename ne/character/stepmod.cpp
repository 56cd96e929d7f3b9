#include "ne/character/stepmod.h"

#include "ne/character/slotheaps.h"
#include "ne/character/step.h"
#include "ne/core/slotheap.h"

extern const uint32_t g_cbCStepMod = sizeof(CStepMod);
extern const uint32_t g_cbCTraitContext = sizeof(CTraitContext);

namespace {

void SetWeakStep(CStep **ppstep, CStep *pstep)
{
    SetTrackedRef(reinterpret_cast<CBasic **>(ppstep), pstep);
}

void *PvFromHeap(CSlotHeap &heap, size_t cb)
{
    return cb > heap.m_cbStride ? nullptr : heap.PvAlloc();
}

} // namespace

CStepMod::CStepMod(CStep *pstep, int32_t grfEnabled, int32_t grfDisabled,
                   const SAryHeader<uint64_t> &arytag)
    : m_grfEnabled(grfEnabled), m_grfDisabled(grfDisabled), m_ctag(arytag.C())
{
    SetWeakStep(&m_pstep, pstep);
}

CStepMod::~CStepMod()
{
    SetWeakStep(&m_pstep, nullptr);
}

void *CStepMod::operator new(size_t cb) noexcept
{
    return PvFromHeap(g_slotheapStepMod, cb);
}

void CStepMod::operator delete(void *pv) noexcept
{
    if (pv)
        g_slotheapStepMod.Free(pv);
}

void CStepMod::SetAbilities(int32_t grfEnabled, int32_t grfDisabled)
{
    m_grfEnabled = grfEnabled;
    m_grfDisabled = grfDisabled;
    CTraitThunk::EntryUpdate(this);
}

void CStepMod::SetTrainingTags(const SAryHeader<uint64_t> &arytag)
{
    m_ctag = arytag.C();
    CTraitThunk::EntryUpdate(this);
}

CStepMod *PStepModNew(CStep *pstep, int32_t grfEnabled, int32_t grfDisabled,
                      const SAryHeader<uint64_t> &arytag)
{
    CStepMod *pmod = new CStepMod(pstep, grfEnabled, grfDisabled, arytag);
    if (pmod)
        pmod->refcount = 1;
    return pmod;
}

void CTraitThunk::EntryUpdate(CStepMod *pmod)
{
    if (pmod)
        ++pmod->m_cEntryUpdate;
}

CTraitContext::CTraitContext(CStep *pstep, int32_t key) : m_key(key)
{
    SetWeakStep(&m_pstep, pstep);
}

CTraitContext::~CTraitContext()
{
    SetWeakStep(&m_pstep, nullptr);
}

void *CTraitContext::operator new(size_t cb) noexcept
{
    return PvFromHeap(g_slotheapTraitContext, cb);
}

void CTraitContext::operator delete(void *pv) noexcept
{
    if (pv)
        g_slotheapTraitContext.Free(pv);
}

CTraitContext *CTraitContext::PCreate(CStep *pstep, int32_t key)
{
    CTraitContext *pctx = new CTraitContext(pstep, key);
    if (pctx)
        pctx->refcount = 1;
    return pctx;
}
