#pragma once

#include <cstdint>

// The in-game options menu's model over the option definitions: three copies of the
// configuration (what the menu shows and edits, what a revert goes back to, and what is applied
// at once) and the edits the menu's script makes by option key. Immediate options are applied
// while the menu is open; the twelve deferred display options wait for an explicit apply. Main
// thread (the script bindings run on the game thread).
namespace qv {

struct SQvGraphicsConfig;

// The three records of the settings store's display record block, by index.
constexpr int kMenuEdited = 0;
constexpr int kMenuRevertPoint = 1;
constexpr int kMenuLive = 2;
constexpr int kcMenuRecord = 3;

constexpr int kcDeferredOption = 12;
extern const int32_t g_aDeferredOptionIds[kcDeferredOption];
bool FIsDeferredOption(int32_t key);

// pBlock: the three records.
void OptionsMenuStateInit(SQvGraphicsConfig *pBlock);
void OptionsMenuOpen(SQvGraphicsConfig *pBlock);
void OptionsMenuClose();
bool FHasPendingDisplayChanges(const SQvGraphicsConfig &edited);
void ApplyPendingDisplayChanges(SQvGraphicsConfig *pBlock);
void RevertMenuDisplayConfig(SQvGraphicsConfig *pBlock);
void ApplyLiveDisplayConfig(SQvGraphicsConfig *pBlock);

// Edits by key; a key in neither table, or a step of 0, does nothing. Lists and toggles wrap:
// past the last entry to the first, below the first to the last. A slider steps down for a
// delta below 1 and up otherwise, and is set from a fraction 0..1.
void OptionItemStep(SQvGraphicsConfig *pBlock, int32_t key, int32_t delta);
void OptionItemSet(SQvGraphicsConfig *pBlock, int32_t key, float value);
void OptionItemReset(SQvGraphicsConfig *pBlock, int32_t key);

} // namespace qv
