#include "ne/anim/scripterror.h"
#include "ne/core/random.h"
#include "ne/script/scriptvalue.h"
#include "ne/script/spliceenv.h"
#include "ne/script/splicelist.h"
#include "ne/script/splicethread.h"

#include <cstring>

namespace {

uint32_t RandomBelow(uint32_t n)
{
    return IsaacGlobal().NextU32() % n;
}

uint8_t *PbAt(void *pv, int i, vark vk)
{
    return static_cast<uint8_t *>(pv) + i * VarkSize(vk);
}

// Quicksort over [iLow, iHigh] of a packed array with a random pivot: each partition moves
// the pivot to the top, every element that compares below it to the front, and the pivot
// after them. The smaller part recurses and the larger one loops, so the depth stays
// within the logarithm of the count whatever the comparator answers. Nothing is global: a
// comparator may itself sort. pfnSwap exchanges two elements. False when a comparison
// could not finish; the array is then left part sorted.
struct SQuickSort
{
    void *pvData;
    vark vk;
    const SSpliceComparator *pcmp;
    void (*pfnSwap)(void *pvA, void *pvB, vark vk);
    // The list sorted in place, which a comparator could change under the sort; null for a
    // copy no script sees.
    const CSpliceList *plistWatched;
    int cElement;

    bool FCompareBelow(int i, int iPivot, bool *pfBelow) const
    {
        int32_t n = 0;
        if (!pcmp->pfnCompare(pcmp->pvContext, PbAt(pvData, i, vk), PbAt(pvData, iPivot, vk), &n))
            return false;
        if (plistWatched && (plistWatched->data != pvData || plistWatched->count != cElement))
            return false; // the comparator changed the list: its elements are elsewhere now
        *pfBelow = n < 0;
        return true;
    }

    void Swap(int i, int j) const
    {
        if (i != j)
            pfnSwap(PbAt(pvData, i, vk), PbAt(pvData, j, vk), vk);
    }

    bool FSort(int iLow, int iHigh) const
    {
        while (iLow < iHigh) {
            Swap(iLow + int(RandomBelow(uint32_t(iHigh - iLow + 1))), iHigh);
            int iStore = iLow;
            for (int i = iLow; i < iHigh; ++i) {
                bool fBelow = false;
                if (!FCompareBelow(i, iHigh, &fBelow))
                    return false;
                if (fBelow)
                    Swap(i, iStore++);
            }
            Swap(iStore, iHigh);
            if (iStore - iLow < iHigh - iStore) {
                if (!FSort(iLow, iStore - 1))
                    return false;
                iLow = iStore + 1;
            } else {
                if (!FSort(iStore + 1, iHigh))
                    return false;
                iHigh = iStore - 1;
            }
        }
        return true;
    }
};

} // namespace

CSpliceList *CSpliceList::Slice(int iStart, int iEnd, int dStep) const
{
    if (iStart < 0)
        iStart += count;
    if (iEnd < 0)
        iEnd += count;
    if (iStart < 0 || iStart > iEnd || iEnd > count || dStep == 0) {
        RaiseScriptError(kScriptErrorRange);
        return nullptr;
    }
    const int dStepAbs = dStep < 0 ? -dStep : dStep;
    const int cMax = (iEnd - iStart + dStepAbs - 1) / dStepAbs;
    CSpliceList *plist = PSpliceListNew(0, nullptr, kind, kModeOwned);
    if (!plist || !plist->Reserve(cMax)) {
        if (plist)
            plist->Release();
        return nullptr;
    }
    int c = 0;
    if (dStep > 0) {
        for (int i = iStart; i < iEnd; i += dStep)
            CopyElements(1, plist->PvAt(c++), PvAt(i), kind);
    } else {
        for (int i = iEnd - 1; i >= iStart; i += dStep)
            CopyElements(1, plist->PvAt(c++), PvAt(i), kind);
    }
    plist->count = uint16_t(c);
    return plist;
}

void CSpliceList::ShuffleInPlace()
{
    if (!MakeOwned())
        return;
    for (int i = 0; i < count; ++i)
        SwapSpliceValues(PvAt(i), PvAt(int(RandomBelow(count))), kind);
}

CSpliceList *CSpliceList::ShuffledCopy()
{
    if (count == 0)
        return PSpliceListNewOfKind(kind);
    if (count > s_cShuffledCopyMax)
        return this;
    int aiPerm[s_cShuffledCopyMax];
    for (int i = 0; i < count; ++i)
        aiPerm[i] = i;
    for (int j = 0; j + 1 < count; ++j) {
        const int k = j + int(RandomBelow(uint32_t(count - j)));
        const int iTemp = aiPerm[j];
        aiPerm[j] = aiPerm[k];
        aiPerm[k] = iTemp;
    }
    CSpliceList *plist = PSpliceListNew(0, nullptr, kind, kModeOwned);
    if (!plist || !plist->Reserve(count)) {
        if (plist)
            plist->Release();
        return nullptr;
    }
    for (int j = 0; j < count; ++j)
        CopyElements(1, plist->PvAt(aiPerm[j]), PvAt(j), kind);
    plist->count = count;
    return plist;
}

bool CSpliceList::Sort(const SSpliceComparator &cmp)
{
    if (!MakeOwned())
        return true;
    const SQuickSort sort = {data, kind, &cmp, &SwapSpliceValues, this, count};
    if (sort.FSort(0, count - 1))
        return true;
    RaiseScriptError(kScriptErrorRange);
    return false;
}

CSpliceList *CSpliceList::SortedCopy(const SSpliceComparator &cmp) const
{
    if (count == 0)
        return PSpliceListNewOfKind(kind);
    CSpliceList *plist = PSpliceListNew(0, nullptr, kind, kModeOwned);
    if (!plist || !plist->Reserve(count)) {
        if (plist)
            plist->Release();
        return nullptr;
    }
    // The bytes are sorted before the copy takes its references, so no weak registration
    // ever points at a place its value has left.
    memcpy(plist->data, data, size_t(count) * size_t(VarkSize(kind)));
    const SQuickSort sort = {plist->data, kind, &cmp, &SwapSpliceBytes, nullptr, count};
    const bool fSorted = sort.FSort(0, count - 1);
    if (FVarkIsRef(kind)) {
        for (int i = 0; i < count; ++i)
            ScriptValue::Retain(plist->PvAt(i), kind);
    }
    plist->count = count;
    if (fSorted)
        return plist;
    plist->Release();
    RaiseScriptError(kScriptErrorRange);
    return nullptr;
}

CSpliceProcComparator::CSpliceProcComparator(const CLambda &lam, vark vk)
    : m_lam(lam), m_aparam{}, m_cmp{&FCompare, this}
{
    m_aparam[0].m_splicetype = m_aparam[1].m_splicetype = SpliceTypeFromVark(vk);
}

bool CSpliceProcComparator::FCompare(void *pvContext, const void *pvA, const void *pvB, int32_t *pnResult)
{
    const CSpliceProcComparator &cmp = *static_cast<const CSpliceProcComparator *>(pvContext);
    if (!cmp.m_lam.pbCode) {
        *pnResult = 0; // a null Proc yields zero, as a call of one does
        return true;
    }
    CSpliceThread *pthread = PSpliceThreadNew();
    if (!pthread)
        return false;
    pthread->AddRef();
    pthread->SetSelf(cmp.m_lam.penv ? cmp.m_lam.penv->m_pobj : nullptr);
    const SSpliceSignature sig = {2, 2, cmp.m_aparam};
    const void *const apvArg[] = {pvA, pvB};
    int32_t n = 0;
    pthread->BeginCall(cmp.m_lam, kSpliceTypeInt, &sig, apvArg, &n, 2);
    const bool fFinished = pthread->m_runState == kSpliceRunDead;
    if (!fFinished) {
        // A comparison must finish now: the waiting thread would later write its result
        // into a frame that is gone.
        pthread->m_pvResult = nullptr;
        pthread->Abort();
    }
    pthread->Release();
    *pnResult = n;
    return fFinished;
}
