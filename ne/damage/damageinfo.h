#pragma once

#include <cstdint>
#include <vector>

class CLo;
class CSo;

// The description of a hit: its tags and the object that dealt it. So far what reaction
// conditions read. Main thread.
struct SDamageInfo
{
    // The description's tag list holds the tag.
    bool FHasTagAt88(uint64_t hashTag) const;

    std::vector<uint64_t> ahashTag;
    CSo *psoGadget = nullptr; // the gadget that dealt the hit, or null
};

// The damage record of a hit as a reaction look-up receives it: its description, the tags
// of its result, its source and its two damage amounts.
class CDamageResult
{
public:
    // The result's tag list holds the tag.
    bool FHasTag(uint64_t hashTag) const;

    SDamageInfo info;
    std::vector<uint64_t> ahashTag;
    CLo *ploSource = nullptr;    // the object that dealt the damage, or null
    float flHealthDamage = 0.0f; // after adjustment
    float flBlockDamage = 0.0f;
};
