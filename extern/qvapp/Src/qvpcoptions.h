#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The PC display and graphics options as data: one definition per option the player can change,
// read by the launcher's options dialog and the in-game options menus. Each definition carries
// the option's dialog control ids, text keys, kind and the functions that read and write it on
// a configuration record. Built before main, constant afterwards; any thread may read.
namespace qv {

struct SQvGraphicsConfig;

enum QvPcOptionKind : int32_t
{
    kPcOptionChoice = 0,
    kPcOptionSlider = 1,
    kPcOptionToggle = 2,
};

struct SQvPcOptionDef
{
    using PfnSet = void (*)(SQvGraphicsConfig *pConfig, int32_t raw);
    using PfnGetChoices = void (*)(const SQvGraphicsConfig &config, bool fUpper,
                                   std::vector<std::u16string> *pChoices, int32_t *pRaw);
    using PfnGetApplied = int32_t (*)();
    using PfnCopyApplied = void (*)(SQvGraphicsConfig *pConfig);
    using PfnIsPresent = bool (*)();
    using PfnIsEnabled = bool (*)(const SQvGraphicsConfig &config);
    using PfnStep = void (*)(SQvGraphicsConfig *pConfig);
    using PfnRange = float (*)(const SQvGraphicsConfig &config);

    int32_t labelId;     // 0 for toggles
    int32_t valueTextId; // sliders only, else 0
    const char *nameKey; // + "_uppercase": the upper-case caption
    const char *descKey;
    int32_t kind; // QvPcOptionKind
    PfnSet Set;
    // Choice lists: the texts and the current index. Toggles: Off and On, and 0 or 1. Sliders:
    // no texts and the raw value.
    PfnGetChoices GetChoices;
    PfnGetApplied GetApplied; // raw value in the configuration in force, 0 without one
    PfnCopyApplied CopyApplied;
    // Copies the option's fields from the default snapshot; nothing without one.
    PfnCopyApplied RestoreDefault;
    PfnIsPresent FIsPresent;
    PfnIsEnabled FIsEnabled;
    // Sliders only; null for the other kinds.
    PfnStep Increase;
    PfnStep Decrease;
    PfnRange Maximum;
    PfnRange Minimum;
};

using QvPcOptionMap = std::map<int32_t, SQvPcOptionDef>;

// By key, ordered. A key is also the id of the option's control in the options dialog.
extern const QvPcOptionMap g_displayOptionDefs;
extern const QvPcOptionMap g_graphicsOptionDefs;

// The localised text of a key; upper-case asks for the key's "_uppercase" variant first and
// falls back to the key itself when that is empty.
std::u16string PcOptionText(const char *pszKey, bool fUpper);

// The display map first, then the graphics one; null for a key in neither.
const SQvPcOptionDef *PFindPcOptionDef(int32_t key);

// Sliders: raw values run 0..100, for the two HDR brightness sliders 0..10000.
int32_t PcOptionRawScale(int32_t key);
// The number a slider shows for a raw value on a record.
int32_t PcOptionDisplayedValue(int32_t key, const SQvPcOptionDef &def, const SQvGraphicsConfig &config,
                               int32_t raw);
// The raw value of a fraction 0..1 of the slider.
int32_t PcOptionRawFromFraction(int32_t key, float fraction);

// The platform defaults the options' RestoreDefault copies from: made when the options menu
// opens and none exists, freed when it closes. Null while none exists.
const SQvGraphicsConfig *PDefaultSnapshot();
void CreateDefaultSnapshot();
void FreeDefaultSnapshot();

// The current raw value of an option on a record (the index for lists, 0/1 for toggles).
int32_t PcOptionCurrent(const SQvPcOptionDef &def, const SQvGraphicsConfig &config);

} // namespace qv
