#pragma once

#include <cstdint>
#include <vector>

class CBasic;
class CLo;

// The parameters of a shockwave: its reach, its damage tags, the objects it leaves alone and how
// it meets the world. The ignored objects are held weakly, so a copy takes references of its
// own. Main thread.
struct SShockwaveParams
{
    static constexpr int s_cIgnoreMax = 2;

    SShockwaveParams() = default;
    SShockwaveParams(const SShockwaveParams &other) { *this = other; }
    SShockwaveParams &operator=(const SShockwaveParams &other);
    ~SShockwaveParams() { ClearIgnored(); }

    // Appends the object while there is room; null is not added.
    void AddIgnored(CLo *plo);
    bool FIgnores(const CLo *plo) const;
    void ClearIgnored();

    CBasic *apIgnore[s_cIgnoreMax] = {nullptr, nullptr}; // weak
    int32_t cIgnore = 0;
    float radius = 0.0f;            // "radius"
    std::vector<uint64_t> ahashTag; // "damage_tags"
    bool fClipToEnvelope = false;   // "CLIP_TO_ENVELOPE"
    bool fUnspawnSource = true;     // "UNSPAWN_SOURCE"
    bool fBlockedByPhys = true;     // "BLOCKED_BY_PHYS"
    bool fShowAreaOfEffect = false; // "SHOW_AREA_OF_EFFECT"
};
