#pragma once

#include "ne/object/lo.h"
#include "ne/object/lodata.h"

#include <cstdint>

constexpr int32_t kcidScoringFunctionSet = 352;
constexpr int32_t kcidScoringFunctionSetData = 1062;

// Rule kinds ("scorerulek") a scoring definition may name.
enum scorerulek : int32_t
{
    SCORERULEK_Distance = 0,
    SCORERULEK_DistanceXY = 1,
    SCORERULEK_DistanceZ = 2,
    SCORERULEK_ClosestApproach = 3,
    SCORERULEK_TiltAngle = 4,
    SCORERULEK_HeadingAngle = 5,
    SCORERULEK_ViewHeadingAngle = 6,
    SCORERULEK_CoverHeadingAngle = 7,
    SCORERULEK_Reachable = 8,
    SCORERULEK_Walkable = 9,
    SCORERULEK_StealthGrass = 10,
    SCORERULEK_DirectPath = 11,
    SCORERULEK_InsideBounds = 12,
    SCORERULEK_PreviousBestResult = 13,
    SCORERULEK_InCover = 14,
    SCORERULEK_HeatAtPoint = 15,
    SCORERULEK_HeatMaxAlongLine = 16,
    SCORERULEK_HeatSumAlongLine = 17,
    SCORERULEK_SightToHead = 18,
    SCORERULEK_SightToEyes = 19,
};

// The scoring rules of a spot search and the variables they read. Loaded with its pack; read only.
struct SScoringFunctionSetData : SLoData
{
    struct SRule
    {
        float m_min;    // the penalty for true/false rules
        float m_max;
        float m_offset;
        float m_scale;
        int32_t m_kind; // scorerulek
        int8_t m_ivarFirst;  // index into the variables, -1 none
        int8_t m_ivarSecond; // -1 none
        uint8_t m_bExpected; // what a true/false rule must find to score nothing
    };
    struct SVarDecl
    {
        int32_t m_id;
        int32_t m_grfKind; // bit k: rules of kind k read it
    };

    // The variable declared with the id, -1 when none.
    int IndexOfVariable(int32_t id) const;
    bool FHasVariable(int32_t id) const { return IndexOfVariable(id) >= 0; }

    const SRule *m_arule = nullptr;
    int32_t m_crule = 0;
    int32_t m_nReservedRule = 0; // the list's other half
    const SVarDecl *m_avardecl = nullptr;
    int32_t m_cvardecl = 0;
    int32_t m_nReservedVarDecl = 0;
    float m_scoreFailLimit = 1e30f; // a total at or above it fails
    int32_t m_grfRuleKind = 0;      // bit k: a rule of kind k exists
    int32_t m_grfFail = 0;          // pre-filters: 1 walkable, 2 reachable, 4 exclusion spheres
};

// A world object whose definition holds scoring rules; spot searches are made from it. Main thread.
class CScoringFunctionSet final : public CLo
{
public:
    QM_CLASS_IDENTITY(kcidScoringFunctionSet)

    // The definition as scoring rules; null for any other definition.
    const SScoringFunctionSetData *PData() const;
};
