#pragma once

#include "ne/core/hashmap.h"

#include <cstdint>

struct SFxFile;

// The one shader library: the shader pack's effects by the 64-bit hash of their name, filled
// and emptied by the effect files' link and unlink callbacks. No lock: links, unlinks and
// lookups run on the thread that steps the packs.
class CShaderLibrary
{
public:
    // A running walk over the effects, bucket after bucket. Removing the effect a walk stands
    // on moves the walk to the effect after it.
    struct SEffectWalk
    {
        int ibucket = 0;
        CHashMap::SNode *pnode = nullptr; // the node the walk reads next; null at the end
        SEffectWalk *pwalkNext = nullptr;
    };

    CShaderLibrary() { m_mapEffect.m_aryBlock.m_memk = MEMK_Shader; }

    void AddEffect(SFxFile *pfxfile);
    // Removes the node of this effect under its name; nothing when it is not there.
    void RemoveEffect(SFxFile *pfxfile);

    // Walks register while they run; the effects must not be added to during a walk.
    void BeginWalk(SEffectWalk *pwalk);
    // The next effect of the walk; null at the end.
    SFxFile *PNextEffect(SEffectWalk *pwalk);
    void EndWalk(SEffectWalk *pwalk);

    CHashMap m_mapEffect; // name hash -> SFxFile
    SEffectWalk *m_pwalkFirst = nullptr;
};

extern CShaderLibrary g_shaderlib;

// The effect of the name or of the ready name hash; null when the shader pack has none.
SFxFile *FindShaderEffect(const CShaderLibrary *plib, const char *pszName);
SFxFile *FindShaderEffectByHash(const CShaderLibrary *plib, uint64_t hash);
