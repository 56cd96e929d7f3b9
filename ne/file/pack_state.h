#pragma once

#include <cstdint>

class CPack;
struct SPackFixup;
struct SPackSection;

// The pack state machine's stages, one per aspect; each runs on the main thread inside
// CPack::Step and may move the pack to another state.

// The file stages: open, header, TOC, sections and close.
void PackEnterOpen(CPack *ppack);
void PackStepOpen(CPack *ppack);
void PackStepFileCheck(CPack *ppack);
void PackEnterHeader(CPack *ppack);
void PackStepHeader(CPack *ppack);
void PackEnterToc(CPack *ppack);
void PackStepToc(CPack *ppack);
void PackEnterSections(CPack *ppack);
void PackStepSections(CPack *ppack);
// Closes the file; true while it is still closing (the handle is released once closed).
bool FPackFileClosing(CPack *ppack);
// Cancels the file's open while it is pending.
void PackCancelOpen(CPack *ppack);

// A loaded section's fix-up record of type 6, 25 or 26 publishes the pack's object, third
// or index table; a record that does not fit its section publishes nothing.
void PackPublishTable(CPack *ppack, const SPackSection *psection, const SPackFixup &fixup);
// Clears the tables the section published.
void PackUnpublishTables(CPack *ppack, const SPackSection *psection);

// The bind, hook, spawn and free stages.
void PackStepBind(CPack *ppack);
void PackRunLoadHooks(CPack *ppack);
void PackActivate(CPack *ppack);
void PackDeactivate(CPack *ppack);
// Once in start-up, after texture creation is allowed again: runs Activate a second time on the
// bitmaps of the first pack of kind 7 in the pack table, whose textures the suspended window
// left uncreated. Later packs are not visited.
void ReactivateBitmaps();
void PackFree(CPack *ppack);
void PackEnterSpawn(CPack *ppack);
void PackStepSpawn(CPack *ppack);
void PackFinishSpawn(CPack *ppack);
void PackEnterSpawned(CPack *ppack);
void PackEnterDespawn(CPack *ppack);
void PackStepDespawn(CPack *ppack);

// The public state's requested by the pack's active ticket; -1 without one.
int32_t PackRequestedState(const CPack *ppack);
// The active ticket's deadline and priority (due at once, priority 5, without a ticket).
void PackTicketDeadline(CPack *ppack, int64_t *pusDeadline, int32_t *ppriority);
// Fails the load with the error code: state 0.
void PackFail(CPack *ppack, int32_t err);
