#include "ne/converse/dialoguevoice.h"

#include "ne/core/identity.h"

constinit CDialogueVoiceTable g_dialoguevoicetable;

namespace {

// The language record sits below the conversations, so the table hands it its languages before
// main; the record's links are constant-initialised and therefore ready for this.
const bool s_fLinkedToLanguages = [] {
    CGameTextLanguage::s_links.pfnVoiceLanguageMask = [] { return g_dialoguevoicetable.LanguageMask(); };
    return true;
}();

} // namespace
