#pragma once

#include "ne/math/xform.h"
#include "ne/phys/shockwaveparams.h"

#include <cstdint>
#include <vector>

class CBasic;
class CShockwaveEffect;
class CSo;
struct SPhysShape;
struct SPhysShapeData;

// One surface sample of a shockwave: where the blast starts for this shape, the point on the
// face, the point the push lands on (the sample, or where a blocking shape of the same body
// is entered), whose body it is, and its share of that body's weight.
struct SShockwaveHit
{
    SVec4 origin;
    SVec4 posSample;
    SVec4 posAdjusted;
    CSo *psoController;
    CSo *psoOwner;
    const SPhysShape *pshape;
    float weight;
};

// The world's shockwaves: instantaneous spherical blasts that sample the surfaces they reach,
// and the damage effects they schedule, each due when the front has travelled to its part. One,
// a member of the world object; updated once per world update after the damage arbiter. Main
// thread, no lock.
class CShockwaveManager
{
public:
    struct SShockwave
    {
        int32_t cRef;
        uint32_t liveTag; // 0xbedfad96 while live, 0 once released
        int32_t tickStart;
        int32_t tickEnd;
        CBasic *pSource; // weak: the firing effect object
        SVec4 centre;
        SShockwaveParams params;
        const SPhysShapeData *penvelope; // null: a plain sphere
        SXform matSource;
        SShockwave *pNext;
        SShockwave *pPrev;
    };

    struct SEffect
    {
        int32_t tickDue;
        SShockwave *pshock; // counted: the shockwave outlives its effects
        CBasic *pTarget;    // weak
        const SPhysShape *pshape;
        uint64_t hashLevel;
        SVec4 posImpact;
        SVec4 impulse;
        SVec4 dirImpact; // unit, from the target back toward the blast; zero without direction
        float force;
        float amount;
        SVec4 velPredicted;
        SVec4 angvelPredicted;
        SEffect *pNext;
        SEffect *pPrev;
    };

    CShockwaveManager() = default;
    ~CShockwaveManager() { Clear(); }
    CShockwaveManager(const CShockwaveManager &) = delete;
    CShockwaveManager &operator=(const CShockwaveManager &) = delete;

    // Fires the effect object now (script "trigger").
    void ApplyShockwave(CShockwaveEffect *peffect);
    void AddShockwave(CShockwaveEffect *psource, const SVec4 &centre, const SShockwaveParams &params,
                      const SPhysShapeData *penvelope, const SXform &matSource);
    // Delivers the due effects, then retires the ended shockwaves at the head.
    void Update();
    // Drops every effect undelivered and every shockwave (its source unspawned as at its end).
    void Clear();
    // A shape a shockwave may push: collidable, not excluded, owned by an object with a body
    // controller, and neither of those ignored.
    static bool FilterShape(const SShockwaveParams &params, const SPhysShape &shape);

    // The steps of AddShockwave.
    void SampleSurfaces(const SShockwave &shock, const std::vector<const SPhysShape *> &apshape,
                        std::vector<SShockwaveHit> &ahit) const;
    void OccludeHits(const SShockwave &shock, const std::vector<const SPhysShape *> &apshape,
                     std::vector<SShockwaveHit> &ahit) const;
    static void SetHitWeights(std::vector<SShockwaveHit> &ahit, size_t iStart);
    void BuildEffects(SShockwave *pshock, const std::vector<SShockwaveHit> &ahit);
    void DeliverEffect(const SEffect &effect);

    int CShockwaves() const;
    int CEffects() const;

    SShockwave *m_pshockHead = nullptr;
    SShockwave *m_pshockTail = nullptr;
    SEffect *m_peffectHead = nullptr; // by due tick
    SEffect *m_peffectTail = nullptr;

private:
    // The shapes of the query world within the sphere that the filter accepts.
    void GatherCandidates(const SVec4 &sphere, const SShockwaveParams &params,
                          std::vector<const SPhysShape *> &apshape) const;
    void UnlinkEffect(SEffect *peffect);
    void FreeEffect(SEffect *peffect);
    void UnlinkShockwave(SShockwave *pshock);
    void ReleaseShockwave(SShockwave *pshock);
};
