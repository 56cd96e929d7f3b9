#pragma once

// A laid-out text. So far only the start-up hook that binds the font faces.
// Main thread.
class CTextLayout
{
public:
    // Start-up phase 2, after the start-up packs.
    static void BindFonts();
};
