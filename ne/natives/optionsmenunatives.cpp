#include "ne/natives/optionsmenunatives.h"

#include "extern/qvapp/Src/qvgamestate.h"
#include "extern/qvapp/Src/qvoptionsmenu.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsettings.h"
#include "ne/ui/menuopen.h"

namespace {

constexpr char kszMenuLayer[] = "DisplayGraphics";

qv::SQvGraphicsConfig *PBlock()
{
    qv::IQvSettings *psettings = qv::GetSettings();
    return psettings ? psettings->PDisplayRecordBlock() : nullptr;
}

} // namespace

bool OptionsMenuOpenNative()
{
    qv::SQvGraphicsConfig *pblock = PBlock();
    qv::IQvGameState *pstate = qv::GetGameState();
    if (!pblock || !pstate)
        return false;
    qv::OptionsMenuOpen(pblock);
    SetMenuOpen(true);
    pstate->PushLayer(kszMenuLayer);
    return true;
}

void OptionsMenuCloseNative()
{
    if (qv::IQvGameState *pstate = qv::GetGameState())
        pstate->PopLayer(kszMenuLayer);
    SetMenuOpen(false);
    qv::OptionsMenuClose();
}

void OptionItemStepNative(int32_t key, int32_t delta)
{
    qv::OptionItemStep(PBlock(), key, delta);
}

void OptionItemSetNative(int32_t key, float value)
{
    qv::OptionItemSet(PBlock(), key, value);
}

void OptionItemResetNative(int32_t key)
{
    qv::OptionItemReset(PBlock(), key);
}

bool OptionsMenuHasPendingNative()
{
    qv::SQvGraphicsConfig *pblock = PBlock();
    return pblock && qv::FHasPendingDisplayChanges(pblock[qv::kMenuEdited]);
}

void OptionsMenuApplyNative()
{
    if (qv::SQvGraphicsConfig *pblock = PBlock())
        qv::ApplyPendingDisplayChanges(pblock);
}

void OptionsMenuRevertNative()
{
    if (qv::SQvGraphicsConfig *pblock = PBlock())
        qv::RevertMenuDisplayConfig(pblock);
}
