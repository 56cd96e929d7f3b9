#pragma once

#include "ne/object/lo.h"

#include <cstdint>
#include <vector>

class CDamageRec;
class CDamageResult;

constexpr int32_t kcidDamageArbiter = 343;

// The five shockwave kinds, weakest first. A damage tag list names at most one of them: its
// strength.
inline constexpr uint64_t g_ahashShockwaveKind[] = {0x6b45030a3003ull, 0xe1fcff7466d7612bull,
                                                    0xc20300c2563c974full, 0x75f6f336d4d324d9ull,
                                                    0x822aed9419f0855ull};
inline constexpr int kcShockwaveKind = 5;

// One material threshold of a shockwave strength: bodies of a material up to the threshold take
// the value.
struct SShockwaveMaterial
{
    int32_t threshold;
    float value;
};

// The tuning of one shockwave kind.
struct SShockwaveStrength
{
    uint64_t hashKind;
    float force;
    float amount;
    float weight;
    std::vector<SShockwaveMaterial> amaterial; // thresholds strictly rising
};

// One ring of a shockwave: the kind that reaches out to `reach` with its force, amount and
// material table. A blast is split into rings, strongest and innermost first.
struct SShockwaveLevel
{
    uint64_t hashKey;
    float reach;
    float force;
    float amount;
    std::vector<SShockwaveMaterial> amaterial;
};

// The world's damage vocabulary and tuning, filled by script data as the world loads and read
// by everything that makes or resolves damage. One at a time: it registers itself while it
// lives. So far the supported damage tags and the shockwave strengths. Main thread.
class CDamageArbiter : public CLo
{
public:
    CDamageArbiter();
    ~CDamageArbiter() override;
    QM_CLASS_IDENTITY(kcidDamageArbiter)

    // The arbiter of the world, or null.
    static CDamageArbiter *P() { return s_parbiter; }

    // Every tag of the list is a supported damage tag.
    bool FTagsSupported(const std::vector<uint64_t> &ahashTag) const;

    // Fills the open result of the record: the special outcomes of its tags (crush, kill
    // volume, throw), and for character victims the killing blow or the hit-point and
    // block-point damage. Writes only the result.
    void ResolveResult(const CDamageRec &rec, CDamageResult *presult) const;

    // "DEFINE_SHOCKWAVE_STRENGTH": ignored unless both lists are as long, the thresholds rise
    // strictly and the kind is the next shockwave kind in order. True when taken.
    bool DefineShockwaveStrength(uint64_t hashKind, float force, float amount, float weight,
                                 const std::vector<int32_t> &athreshold, const std::vector<float> &avalue);

    // The one shockwave kind the list names; -1 when none or more than one.
    static uint64_t ShockwaveKindFromTags(const std::vector<uint64_t> &ahashTag);
    // The rings of a blast of the given radius, innermost first: from the tags' kind down to the
    // first kind, each reaching radius x (weights walked so far) / (weights of all those kinds).
    // Kinds of weight 0 are passed over while the weights sum above 0. False when the tags name
    // no single kind or that kind is not defined.
    bool ShockwaveStrengthSplit(float radius, const std::vector<uint64_t> &ahashTag,
                                std::vector<SShockwaveLevel> &alevelOut) const;
    // The tags without their kind, then the kinds from the first up to hashKind. False when
    // hashKind is no shockwave kind or the tags name no single one.
    static bool ShockwaveTagsRaise(const std::vector<uint64_t> &ahashTag, uint64_t hashKind,
                                   std::vector<uint64_t> &ahashOut);

    std::vector<uint64_t> m_arySupportedDamageTag; // "SUPPORTED_DAMAGE_TAGS"
    std::vector<SShockwaveStrength> m_aryShockwave;

private:
    static CDamageArbiter *s_parbiter;
};
