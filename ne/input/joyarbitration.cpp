#include "ne/input/joyarbitration.h"

#include "ne/core/servicelinks.h"

#include <algorithm>

namespace {

constexpr int kcAbscapk = 11;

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

void FbtnMaskFromBtnkMask(const SJoyRequest &req, PfnFbtnFromBtnk pfnFbtn, uint64_t agrf[2])
{
    agrf[0] = agrf[1] = 0;
    for (int32_t btnk = 0; btnk < kcBtnk; ++btnk) {
        if (!req.FHasBtnk(btnk))
            continue;
        const int32_t fbtn = pfnFbtn(btnk);
        if (fbtn > 0 && fbtn < kcFbtn)
            agrf[fbtn >> 6] |= uint64_t{1} << (fbtn & 63);
    }
}

uint32_t CapkMaskFromAbscapkMask(uint64_t grfAbscapk, PfnCapkFromAbscapk pfnCapk)
{
    uint32_t grf = 0;
    for (int32_t abscapk = 0; abscapk < kcAbscapk; ++abscapk) {
        if (!(grfAbscapk & (uint64_t{1} << abscapk)))
            continue;
        const int32_t capk = pfnCapk(abscapk);
        if (capk >= 0 && capk < kcCapk)
            grf |= 1u << capk;
    }
    return grf;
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

void CJoySlotList::Arbitrate(PfnFbtnFromBtnk pfnFbtn, PfnCapkFromAbscapk pfnCapk) const
{
    // Buttons 0..118 and all seven controls start free.
    uint64_t agrfFree[2] = {~uint64_t{0}, (uint64_t{1} << (kcFbtn - 64)) - 1};
    uint32_t grfCapkFree = (1u << kcCapk) - 1;
    for (int i = 0; i < m_cjoy; ++i) {
        SJoyArbitration *pjoy = m_apjoy[i];
        uint64_t agrfCapture[2], agrfPeek[2];
        FbtnMaskFromBtnkMask(pjoy->setCapture.req, pfnFbtn, agrfCapture);
        FbtnMaskFromBtnkMask(pjoy->setPeek.req, pfnFbtn, agrfPeek);
        const uint32_t grfCapkCapture = CapkMaskFromAbscapkMask(pjoy->setCapture.req.grfAbscapk, pfnCapk);
        const uint32_t grfCapkPeek = CapkMaskFromAbscapkMask(pjoy->setPeek.req.grfAbscapk, pfnCapk);
        for (int w = 0; w < 2; ++w) {
            pjoy->setCapture.agrfFbtnGranted[w] = agrfCapture[w] & agrfFree[w];
            pjoy->setPeek.agrfFbtnGranted[w] = agrfPeek[w] & agrfFree[w];
            agrfFree[w] &= ~agrfCapture[w];
        }
        pjoy->setCapture.grfCapkGranted = grfCapkCapture & grfCapkFree;
        pjoy->setPeek.grfCapkGranted = grfCapkPeek & grfCapkFree;
        grfCapkFree &= ~grfCapkCapture;
    }
}
