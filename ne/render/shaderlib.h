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
    CShaderLibrary() { m_mapEffect.m_aryBlock.m_memk = MEMK_Shader; }

    void AddEffect(SFxFile *pfxfile);
    // Removes the node of this effect under its name; nothing when it is not there.
    void RemoveEffect(SFxFile *pfxfile);

    CHashMap m_mapEffect; // name hash -> SFxFile
};

extern CShaderLibrary g_shaderlib;

// The effect of the name or of the ready name hash; null when the shader pack has none.
SFxFile *FindShaderEffect(const CShaderLibrary *plib, const char *pszName);
SFxFile *FindShaderEffectByHash(const CShaderLibrary *plib, uint64_t hash);
