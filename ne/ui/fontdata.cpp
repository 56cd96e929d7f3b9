#include "ne/ui/fontdata.h"

#include "ne/reflect/classfactory.h"

#include <new>

CFontSlot g_afontslot[kcFontSlot];

QM_DEFINE_DATA_FACTORY(SFontData, kcidFontData)

int CompareCodePoint(uint16_t chA, uint16_t chB)
{
    return chA < chB ? -1 : (chA > chB ? 1 : 0);
}

const SFontGlyph *SFontData::PGlyphFind(uint16_t ch) const
{
    int iLo = 0;
    int iHi = m_aglyph.m_a ? m_aglyph.m_c - 1 : -1;
    while (iLo <= iHi) {
        const int iMid = iLo + (iHi - iLo) / 2;
        const int cmp = CompareCodePoint(m_aglyph.m_a[iMid].m_ch, ch);
        if (cmp == 0)
            return &m_aglyph.m_a[iMid];
        if (cmp < 0)
            iLo = iMid + 1;
        else
            iHi = iMid - 1;
    }
    return nullptr;
}

void SFontData::OnLoad(SLoadable *pload)
{
    const auto *pfont = static_cast<const SFontData *>(pload);
    const int32_t fontk = pfont->m_fontk;
    if (fontk < 0 || fontk >= kcFontSlot)
        return;
    if (fontk == kfontkIcon) {
        for (CFontSlot &slot : g_afontslot)
            slot.m_pfontIcon = pfont;
        return;
    }
    CFontSlot &slot = g_afontslot[fontk];
    slot.m_pfontRegular = pfont;
    const SFontGlyph *pglyphSpace = pfont->PGlyphFind(0x20);
    slot.m_dxSpace = pglyphSpace ? pglyphSpace->m_dxAdvance : pfont->m_dyLine;
    if (!slot.m_pbVertex)
        slot.m_pbVertex.reset(new (std::nothrow) uint8_t[2 * CFontSlot::kcbVertexHalf]);
    if (fontk == kfontkMain) {
        for (CFontSlot &slotEach : g_afontslot)
            slotEach.m_pfontKeyCap = pfont;
    }
}

void SFontData::OnUnload(SLoadable *pload)
{
    const auto *pfont = static_cast<const SFontData *>(pload);
    const int32_t fontk = pfont->m_fontk;
    if (fontk < 0 || fontk >= kcFontSlot)
        return;
    if (fontk == kfontkIcon) {
        for (CFontSlot &slot : g_afontslot) {
            if (slot.m_pfontIcon == pfont)
                slot.m_pfontIcon = nullptr;
        }
        return;
    }
    CFontSlot &slot = g_afontslot[fontk];
    if (slot.m_pfontRegular == pfont) {
        slot.m_pfontRegular = nullptr;
        slot.m_pbVertex.reset();
    }
    if (fontk == kfontkMain) {
        for (CFontSlot &slotEach : g_afontslot) {
            if (slotEach.m_pfontKeyCap == pfont)
                slotEach.m_pfontKeyCap = nullptr;
        }
    }
}
