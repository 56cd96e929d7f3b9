#include "ne/reflect/classrec.h"
#include "ne/reflect/loadhooks.h"
#include "ne/ui/fontdata.h"
#include "tests/support/loadhook.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace {

struct SFace : SFontData
{
    SFace(int32_t fontk, const SFontGlyph *aglyph, int32_t cglyph)
    {
        m_cid = kcidFontData;
        m_fontk = fontk;
        m_dyLine = 40;
        m_aglyph.m_a = aglyph;
        m_aglyph.m_c = cglyph;
    }
};

const SFontGlyph s_aglyphWithSpace[] = {
    {0x20, 0, 0, 0, 0, 0, 0, 13, nullptr},
    {0x41, 0, 0, 0, 0, 0, 0, 21, nullptr},
    {0xffff, 0, 0, 0, 0, 0, 0, 30, nullptr},
};
const SFontGlyph s_aglyphNoSpace[] = {
    {0x41, 0, 0, 0, 0, 0, 0, 21, nullptr},
    {0xffff, 0, 0, 0, 0, 0, 0, 30, nullptr},
};

// A regular face fills its own slot, with the space glyph's advance or else its line height,
// and a vertex buffer; slot 0 also lends its face to every slot's key caps; the icon face
// goes to every slot and fills no regular one. Unloading clears exactly those references.
TEST(FontSlots, FacesTakeTheirSlotsAndGiveThemBack)
{
    SFace faceMain(kfontkMain, s_aglyphWithSpace, 3);
    SFace faceTitle(1, s_aglyphNoSpace, 2);
    SFace faceIcon(kfontkIcon, s_aglyphNoSpace, 2);
    SFace faceBad(7, s_aglyphNoSpace, 2);
    for (SFace *p : {&faceMain, &faceTitle, &faceIcon, &faceBad})
        RunHook(p, kslotActivate);

    EXPECT_EQ(g_afontslot[0].m_pfontRegular, &faceMain);
    EXPECT_EQ(g_afontslot[0].m_dxSpace, 13);
    EXPECT_EQ(g_afontslot[1].m_pfontRegular, &faceTitle);
    EXPECT_EQ(g_afontslot[1].m_dxSpace, 40) << "no space glyph: the line height";
    EXPECT_NE(g_afontslot[1].m_pbVertex, nullptr);
    EXPECT_EQ(g_afontslot[kfontkIcon].m_pfontRegular, nullptr);
    EXPECT_EQ(g_afontslot[kfontkIcon].m_pbVertex, nullptr);
    for (const CFontSlot &slot : g_afontslot) {
        EXPECT_EQ(slot.m_pfontIcon, &faceIcon);
        EXPECT_EQ(slot.m_pfontKeyCap, &faceMain);
    }

    RunHook(&faceMain, kslotDeactivate);
    RunHook(&faceIcon, kslotDeactivate);
    EXPECT_EQ(g_afontslot[0].m_pfontRegular, nullptr);
    EXPECT_EQ(g_afontslot[0].m_pbVertex, nullptr);
    EXPECT_EQ(g_afontslot[1].m_pfontRegular, &faceTitle) << "other slots keep their faces";
    for (const CFontSlot &slot : g_afontslot) {
        EXPECT_EQ(slot.m_pfontIcon, nullptr);
        EXPECT_EQ(slot.m_pfontKeyCap, nullptr);
    }
    RunHook(&faceTitle, kslotDeactivate);
    RunHook(&faceBad, kslotDeactivate);
}

// Glyphs are found by unsigned code point; a missing one is null.
TEST(FontSlots, GlyphLookupIsABinarySearchByCodePoint)
{
    SFace face(kfontkMain, s_aglyphWithSpace, 3);
    const struct
    {
        uint16_t ch;
        const SFontGlyph *pglyph;
    } acase[] = {{0x20, &s_aglyphWithSpace[0]},
                 {0x41, &s_aglyphWithSpace[1]},
                 {0xffff, &s_aglyphWithSpace[2]},
                 {0x42, nullptr},
                 {0x00, nullptr}};
    for (const auto &c : acase)
        EXPECT_EQ(face.PGlyphFind(c.ch), c.pglyph) << c.ch;
    SFace faceEmpty(kfontkMain, nullptr, 0);
    EXPECT_EQ(faceEmpty.PGlyphFind(0x20), nullptr);
}

} // namespace
