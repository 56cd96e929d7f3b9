#pragma once

#include <cstdint>

class CCommandContext;
struct SCsFile;
class CPipelineState;

// A compute program named by hash, embedded in passes and effects for the whole run: resolved
// once against the linked programs, cleared when its program unlinks, resolved again after.
// Main thread.
struct STechniqueRef
{
    uint64_t hash;                // the program's name hash, -1 for none
    SCsFile *pcsfile;             // the program, null until resolved
    uint8_t fSrtOnly;             // the program binds nothing through descriptor tables
    CPipelineState *ppso;         // its compute pipeline state
    STechniqueRef *prefNextBound; // the next reference bound to the same program
};

// Stores the hash with no program.
void InitHashRef(STechniqueRef *pref, uint64_t hash);
// Finds the program on first use and binds the reference to it; the program's compute state,
// or null while no linked program has the hash.
CPipelineState *ResolveTechniqueRef(STechniqueRef *pref);
// Forgets what the reference resolved to and leaves its program's bound list, so it may be
// freed; its hash stays.
void ReleaseTechniqueRef(STechniqueRef *pref);
// Makes the reference the context's current compute program and sets the context's compute
// state from it. Only reads the reference; the recording thread.
void UseTechnique(const STechniqueRef *pref, CCommandContext *pctx);
// Makes the reference's program current and records its dispatch over a thread count, which
// the program's thread-group size divides into groups when it runs. Nothing while no linked
// program has the hash.
void DispatchThreads(STechniqueRef *pref, CCommandContext *pctx, uint32_t x, uint32_t y, uint32_t z);
