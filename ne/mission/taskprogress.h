#pragma once

struct STaskPath;
struct SWorldEntry;
struct SWorldProgress;

// A saved entry is usable when its state is -1 to 2 and it names at most five names, each
// inside the record's names (0xffff ends the path early: an emptied path).
bool FTaskProgressEntryValid(const SWorldProgress &progress, const SWorldEntry &entry);
// The entry's path of names; false for a damaged entry.
bool FTaskProgressEntryPath(const SWorldProgress &progress, const SWorldEntry &entry, STaskPath *ppath);
// Carries the source's carried entries (carry-over byte set) into the destination by path.
void MergeProgress(SWorldProgress *pprogressDst, const SWorldProgress &progressSrc);
// Unlocks the trophies whose elements the record's states reach (a previous game's completion
// counts as complete).
void ApplySavedTrophies(const SWorldProgress &progress);
