#include "extern/qvapp/Src/qvoptionsmenu.h"

#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvgraphicsconfig.h"
#include "extern/qvapp/Src/qvpcoptions.h"
#include "extern/qvapp/Src/qvservices.h"

#include <algorithm>
#include <string>
#include <vector>

namespace qv {

const int32_t g_aDeferredOptionIds[kcDeferredOption] = {2001, 2003, 2009, 2005, 2040, 2007,
                                                        2030, 2044, 2042, 2026, 2028, 2017};

namespace {

enum class EditKind : uint8_t
{
    Step,
    Set,
    Reset,
};

struct SEdit
{
    EditKind kind;
    int32_t delta;
    float value;
};

// The configuration in force; the platform defaults without an application.
SQvGraphicsConfig Current()
{
    IQvApp *papp = GetApp();
    if (papp && papp->PGraphicsConfig())
        return *papp->PGraphicsConfig();
    SQvGraphicsConfig config;
    ApplyPlatformDisplayDefaults(&config);
    return config;
}

void Apply(const SQvGraphicsConfig &config)
{
    if (IQvApp *papp = GetApp())
        papp->ApplyGraphicsConfig(config, false);
}

void CopyWindowGeometry(const SQvGraphicsConfig &from, SQvGraphicsConfig *pTo)
{
    pTo->WindowLeft = from.WindowLeft;
    pTo->WindowTop = from.WindowTop;
    pTo->WindowWidth = from.WindowWidth;
    pTo->WindowHeight = from.WindowHeight;
    pTo->UserWindowWidth = from.UserWindowWidth;
    pTo->UserWindowHeight = from.UserWindowHeight;
}

int32_t ChoiceCount(const SQvPcOptionDef &def, const SQvGraphicsConfig &config, int32_t *pCurrent)
{
    std::vector<std::u16string> choices;
    def.GetChoices(config, false, &choices, pCurrent);
    return int32_t(choices.size());
}

int32_t Wrap(int32_t index, int32_t count)
{
    if (count <= 0)
        return 0;
    return index >= count ? 0 : index < 0 ? count - 1 : index;
}

// One edit on one record, computed from that record's own value.
void EditRecord(int32_t key, const SQvPcOptionDef &def, SQvGraphicsConfig *pConfig, const SEdit &edit)
{
    if (edit.kind == EditKind::Reset) {
        def.RestoreDefault(pConfig);
        return;
    }
    if (def.kind == kPcOptionSlider) {
        if (edit.kind == EditKind::Set)
            def.Set(pConfig, PcOptionRawFromFraction(key, std::clamp(edit.value, 0.0f, 1.0f)));
        else if (edit.delta < 1)
            def.Decrease(pConfig);
        else
            def.Increase(pConfig);
        return;
    }
    int32_t current = 0;
    const int32_t count = ChoiceCount(def, *pConfig, &current);
    const int32_t index = edit.kind == EditKind::Set ? int32_t(edit.value) : current + edit.delta;
    def.Set(pConfig, Wrap(index, count));
}

void Edit(SQvGraphicsConfig *pBlock, int32_t key, const SEdit &edit)
{
    const SQvPcOptionDef *pdef = PFindPcOptionDef(key);
    if (!pBlock || !pdef)
        return;
    if (FIsDeferredOption(key)) {
        // What is in force now is what a revert goes back to.
        pdef->Set(&pBlock[kMenuRevertPoint], PcOptionCurrent(*pdef, pBlock[kMenuLive]));
    } else {
        EditRecord(key, *pdef, &pBlock[kMenuLive], edit);
        ApplyLiveDisplayConfig(pBlock);
    }
    EditRecord(key, *pdef, &pBlock[kMenuEdited], edit);
}

} // namespace

bool FIsDeferredOption(int32_t key)
{
    return std::find(std::begin(g_aDeferredOptionIds), std::end(g_aDeferredOptionIds), key) !=
           std::end(g_aDeferredOptionIds);
}

void OptionsMenuStateInit(SQvGraphicsConfig *pBlock)
{
    for (int i = 0; i < kcMenuRecord; ++i)
        ApplyPlatformDisplayDefaults(&pBlock[i]);
}

void OptionsMenuOpen(SQvGraphicsConfig *pBlock)
{
    const SQvGraphicsConfig current = Current();
    for (int i = 0; i < kcMenuRecord; ++i)
        pBlock[i] = current;
    CreateDefaultSnapshot();
}

void OptionsMenuClose()
{
    FreeDefaultSnapshot();
}

bool FHasPendingDisplayChanges(const SQvGraphicsConfig &edited)
{
    const SQvGraphicsConfig current = Current();
    for (int32_t key : g_aDeferredOptionIds) {
        const auto it = g_displayOptionDefs.find(key);
        if (it != g_displayOptionDefs.end() &&
            PcOptionCurrent(it->second, current) != PcOptionCurrent(it->second, edited))
            return true;
    }
    return false;
}

void ApplyPendingDisplayChanges(SQvGraphicsConfig *pBlock)
{
    pBlock[kMenuRevertPoint] = Current();
    pBlock[kMenuLive] = pBlock[kMenuEdited];
    CopyWindowGeometry(pBlock[kMenuRevertPoint], &pBlock[kMenuLive]);
    Apply(pBlock[kMenuLive]);
}

void RevertMenuDisplayConfig(SQvGraphicsConfig *pBlock)
{
    Apply(pBlock[kMenuRevertPoint]);
    pBlock[kMenuEdited] = pBlock[kMenuRevertPoint];
    pBlock[kMenuLive] = pBlock[kMenuRevertPoint];
}

void ApplyLiveDisplayConfig(SQvGraphicsConfig *pBlock)
{
    // The running game's window geometry always wins over the menu's older copy.
    CopyWindowGeometry(Current(), &pBlock[kMenuLive]);
    Apply(pBlock[kMenuLive]);
}

void OptionItemStep(SQvGraphicsConfig *pBlock, int32_t key, int32_t delta)
{
    if (delta != 0)
        Edit(pBlock, key, SEdit{EditKind::Step, delta, 0.0f});
}

void OptionItemSet(SQvGraphicsConfig *pBlock, int32_t key, float value)
{
    Edit(pBlock, key, SEdit{EditKind::Set, 0, value});
}

void OptionItemReset(SQvGraphicsConfig *pBlock, int32_t key)
{
    Edit(pBlock, key, SEdit{EditKind::Reset, 0, 0.0f});
}

} // namespace qv
