#pragma once

class CGlyphTextBox;

// The text boxes that show button glyphs, refreshed when the pads are reset. Main thread.
class CJoyListener
{
public:
    // Lists the box once.
    static void Register(CGlyphTextBox *pbox);
    // Swaps the last entry into the hole.
    static void Unregister(CGlyphTextBox *pbox);
    // Every listed box, last first.
    static void RefreshAll();
    static int Count();
};
