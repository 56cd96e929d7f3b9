#include "ne/input/joyarbitration.h"

#include "ne/core/servicelinks.h"

#include <algorithm>

namespace {

bool FBtnkInTable(int32_t btnk)
{
    return btnk >= 0 && btnk < kcBtnk;
}

// True when a sorts before b: higher priority first, then the newer object.
bool FJoyBefore(const SJoyArbitration *pa, const SJoyArbitration *pb)
{
    if (pa->joypri != pb->joypri)
        return pa->joypri > pb->joypri;
    return pa->nSeq > pb->nSeq;
}

} // namespace

bool SJoyRequest::FHasBtnk(int32_t btnk) const
{
    return FBtnkInTable(btnk) && (agrfBtnk[btnk >> 6] & (uint64_t{1} << (btnk & 63))) != 0;
}

void SJoyRequest::SetBtnk(int32_t btnk)
{
    if (FBtnkInTable(btnk))
        agrfBtnk[btnk >> 6] |= uint64_t{1} << (btnk & 63);
}

bool SJoyMaskSet::FHasFbtnGrant(int32_t fbtn) const
{
    return fbtn > 0 && fbtn < kcFbtn && (agrfFbtnGranted[fbtn >> 6] & (uint64_t{1} << (fbtn & 63))) != 0;
}

SJoyRequest BtnkMaskFromList(const int32_t *abtnk, int cbtnk, const int32_t *aabscapk, int cabscapk)
{
    SJoyRequest req = {};
    for (int i = 0; i < cbtnk; ++i)
        req.SetBtnk(abtnk[i]);
    for (int i = 0; i < cabscapk; ++i)
        if (aabscapk[i] >= 0 && aabscapk[i] < kcAbscapk)
            req.grfAbscapk |= uint64_t{1} << aabscapk[i];
    return req;
}

bool CJoySlotList::FInsert(SJoyArbitration *pjoy)
{
    if (m_cjoy >= kcJoyPerSlot) {
        CoreLog("input", "A player slot holds %d controller objects already; one of priority %d is refused",
                kcJoyPerSlot, pjoy->joypri);
        return false;
    }
    SJoyArbitration **ppjoyEnd = m_apjoy + m_cjoy;
    SJoyArbitration **ppjoyAt = std::upper_bound(m_apjoy, ppjoyEnd, pjoy, FJoyBefore);
    std::move_backward(ppjoyAt, ppjoyEnd, ppjoyEnd + 1);
    *ppjoyAt = pjoy;
    ++m_cjoy;
    return true;
}

void CJoySlotList::Remove(SJoyArbitration *pjoy)
{
    SJoyArbitration **ppjoyEnd = m_apjoy + m_cjoy;
    SJoyArbitration **ppjoyAt = std::find(m_apjoy, ppjoyEnd, pjoy);
    if (ppjoyAt == ppjoyEnd)
        return;
    std::move(ppjoyAt + 1, ppjoyEnd, ppjoyAt);
    m_apjoy[--m_cjoy] = nullptr;
}

void CJoySlotList::Arbitrate() const
{
    // Buttons 0..118 and all seven controls start free.
    uint64_t agrfFree[2] = {~uint64_t{0}, (uint64_t{1} << (kcFbtn - 64)) - 1};
    uint32_t grfCapkFree = (1u << kcCapk) - 1;
    for (int i = 0; i < m_cjoy; ++i) {
        SJoyArbitration *pjoy = m_apjoy[i];
        const SBitSet128 grfCapture = FbtnMaskFromBtnkMask(pjoy->setCapture.req.agrfBtnk);
        const SBitSet128 grfPeek = FbtnMaskFromBtnkMask(pjoy->setPeek.req.agrfBtnk);
        const uint32_t grfCapkCapture = CapkMaskFromAbscapkMask(pjoy->setCapture.req.grfAbscapk);
        const uint32_t grfCapkPeek = CapkMaskFromAbscapkMask(pjoy->setPeek.req.grfAbscapk);
        for (int w = 0; w < 2; ++w) {
            pjoy->setCapture.agrfFbtnGranted[w] = grfCapture.aqw[w] & agrfFree[w];
            pjoy->setPeek.agrfFbtnGranted[w] = grfPeek.aqw[w] & agrfFree[w];
            agrfFree[w] &= ~grfCapture.aqw[w];
        }
        pjoy->setCapture.grfCapkGranted = grfCapkCapture & grfCapkFree;
        pjoy->setPeek.grfCapkGranted = grfCapkPeek & grfCapkFree;
        grfCapkFree &= ~grfCapkCapture;
    }
}
