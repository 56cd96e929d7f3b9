#pragma once

#include <cstdint>

// A text box that shows button glyphs: it lays its text out again when the controller, layout
// or bindings change. Main thread.
class CGlyphTextBox
{
public:
    virtual ~CGlyphTextBox() = default;
    virtual void RefreshGlyphs() = 0;

    int32_t m_iJoyListener = -1; // its index in the glyph listener list, -1 when not listed
};
