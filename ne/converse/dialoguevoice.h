#pragma once

#include <cstdint>

// The voice lines of the conversations, by language. So far only which
// languages the loaded table has. Main thread.
class CDialogueVoiceTable
{
public:
    static constexpr uint32_t s_grfLanguageAll = 0x7fffffff;

    // The language bits of the loaded table's languages; every language while
    // no table is loaded.
    uint32_t LanguageMask() const { return m_fLoaded ? m_grfLanguage : s_grfLanguageAll; }

    bool m_fLoaded = false;
    uint32_t m_grfLanguage = 0; // languages present in the loaded table
};

extern CDialogueVoiceTable g_dialoguevoicetable;
