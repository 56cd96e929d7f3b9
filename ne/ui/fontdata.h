#pragma once

#include "ne/reflect/datalist.h"
#include "ne/reflect/loadable.h"

#include <cstdint>
#include <memory>

struct SBitmap;

constexpr int32_t kcidFontData = 700;

// Font slot numbers (FONTK): Main 0 .. Stamp 6; the icon face has its own slot number.
constexpr int32_t kfontkMain = 0;
constexpr int32_t kfontkIcon = 2;
constexpr int kcFontSlot = 7;

// The code point of a face's replacement glyph; every face holds it.
constexpr uint16_t kchGlyphReplacement = 0xffff;

// A kerning pair: the adjustment, in font units, when the glyph is followed by a code point.
struct SKernPair
{
    uint16_t m_chFollowing;
    int16_t m_dx;
};
struct SKernList
{
    const SKernPair *m_apair; // sorted by code point
    int32_t m_c;
};

struct SFontGlyph
{
    uint16_t m_ch;
    uint16_t m_xAtlas;
    uint16_t m_yAtlas;
    uint16_t m_dx;
    uint16_t m_dy;
    int16_t m_xBearing;
    int16_t m_yBearing;
    uint16_t m_dxAdvance;   // font units
    const SKernList *m_pkern; // null without kerning
};
static_assert(sizeof(SFontGlyph) == 24);

// A font face as packs carry it: its glyph table sorted by code point and its atlas page.
// Read-only once loaded.
struct SFontData : SLoadable
{
    int32_t m_fontk = 0;        // the slot it fills, FONTK 0..6
    float m_rScale = 0;         // font units to size units
    uint16_t m_dyLine = 0;      // font units; also the space advance without a space glyph
    uint16_t m_cbPadding = 0;   // atlas texels around each glyph
    float m_rAtlasWidthInv = 0;
    float m_rAtlasHeightInv = 0;
    float m_rSizeFactor = 0;    // applied to the nominal size of text glyphs
    int32_t m_dyBaseline = 0;   // font units
    SDataList<SFontGlyph> m_aglyph;
    const SBitmap *m_pbitmapAtlas = nullptr;

    // The glyph of a code point (binary search), null when the face lacks it.
    const SFontGlyph *PGlyphFind(uint16_t ch) const;

    // Class callbacks of the load protocol (Activate and Deactivate): a face takes its slot, and
    // gives it back. A face whose slot number lies outside 0..6 is ignored.
    static void OnLoad(SLoadable *pload);
    static void OnUnload(SLoadable *pload);
};

// One font slot: its regular face, the icon and key-cap faces shared by every slot, the space
// advance, and the vertex buffer its texts are drawn from. Main thread.
class CFontSlot
{
public:
    // Two halves, each room for 8192 glyphs of four 28-byte vertices.
    static constexpr uint32_t kcbVertexHalf = 8192 * 4 * 28;

    const SFontData *m_pfontRegular = nullptr;
    const SFontData *m_pfontIcon = nullptr;
    const SFontData *m_pfontKeyCap = nullptr;
    uint16_t m_dxSpace = 0; // font units
    std::unique_ptr<uint8_t[]> m_pbVertex; // 2 * kcbVertexHalf bytes while the regular face is loaded
};

extern CFontSlot g_afontslot[kcFontSlot];

// -1, 0 or 1: code points compare as unsigned 16-bit values.
int CompareCodePoint(uint16_t chA, uint16_t chB);
