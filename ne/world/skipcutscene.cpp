#include "ne/world/skipcutscene.h"

#include "ne/profile/playerprofile.h"
#include "ne/script/splicecallback.h"
#include "ne/ui/ui.h"
#include "ne/ui/uikinds.h"
#include "ne/world/gamemode.h"

namespace {

constexpr int32_t EVID_OnRegisterSkippableCutsceneCandidate = 186;
constexpr int32_t EVID_OnUnregisterSkippableCutsceneCandidate = 187;

ISkippableCutscene *s_pcandidate = nullptr;

void TellSkipScreen(int32_t evid)
{
    if (CUi *pui = PUiOfKind(GUIK_SkipCutscene))
        PRunSpliceCallback(pui, evid);
}

} // namespace

void RegisterSkippableCutscene(ISkippableCutscene *pcandidate)
{
    s_pcandidate = pcandidate;
    TellSkipScreen(EVID_OnRegisterSkippableCutsceneCandidate);
}

void UnregisterSkippableCutscene()
{
    s_pcandidate = nullptr;
    TellSkipScreen(EVID_OnUnregisterSkippableCutsceneCandidate);
}

ISkippableCutscene *PSkippableCutscene()
{
    return s_pcandidate;
}

bool FCanSkipCutscene()
{
    if (!FIsSlotNewGamePlus(&g_gamestate) && !FIsNewGamePlusMode())
        return false;
    if (CShownPauseMenus() != 0)
        return false;
    return s_pcandidate && s_pcandidate->FCanSkip();
}

bool FRequestSkipCutscene()
{
    return FCanSkipCutscene() && s_pcandidate->Skip();
}
