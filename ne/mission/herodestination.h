#pragma once

#include "ne/core/str.h"
#include "ne/object/so.h"
#include "ne/object/xodata.h"

#include <cstdint>
#include <vector>

constexpr int32_t kcidHeroDestination = 278;
constexpr int32_t kcidHeroDestinationData = 988;

// The definition of a place the hero is sent to.
struct SHeroDestinationData : SXoData
{
    int32_t m_kind = 0; // what kind of destination it is
};

// A place the hero is sent to, in its world, with or without a volume as its area. Main thread.
class CHeroDestination : public CXo
{
public:
    CHeroDestination() = default;
    ~CHeroDestination() override;
    QM_CLASS_IDENTITY(kcidHeroDestination)

    // The definition's kind, -1 without a definition of destinations.
    int32_t Kind() const;
    // Its world is the current one (a destination without a named world lies in the current one).
    bool FInCurrentWorld() const;
    // False in another world; else whether the point lies within the distance of its area (its
    // volume, or its position without one).
    bool FDistanceTo(const SVec4 &pos, float dist) const;
    // Its area: a volume, or null.
    void SetVolume(CLo *plo);
    const class CVolume *PVolume() const;

    CStr m_strWorld;                  // "" the current world
    CBasic *m_pbasicVolume = nullptr; // weak
};

// The added destinations of the current world of the kind that reach the sphere: their volume
// meets the sphere, or without a volume they lie within the distance of the sphere's centre.
std::vector<CHeroDestination *> HeroDestinationsNear(const SVec4 &sphere, int32_t kind, float distNoVolume);
bool FHeroDestinationNear(const SVec4 &sphere, int32_t kind, float distNoVolume);
