#include "ne/damage/damagearbiter.h"

#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"

#include <algorithm>

QM_DEFINE_OBJECT_FACTORY(CDamageArbiter)

CDamageArbiter *CDamageArbiter::s_parbiter = nullptr;

namespace {

int IShockwaveKind(uint64_t hash)
{
    for (int i = 0; i < kcShockwaveKind; ++i) {
        if (g_ahashShockwaveKind[i] == hash)
            return i;
    }
    return -1;
}

} // namespace

CDamageArbiter::CDamageArbiter()
{
    s_parbiter = this;
}

CDamageArbiter::~CDamageArbiter()
{
    if (s_parbiter == this)
        s_parbiter = nullptr;
}

bool CDamageArbiter::FTagsSupported(const std::vector<uint64_t> &ahashTag) const
{
    for (uint64_t hash : ahashTag) {
        if (std::find(m_arySupportedDamageTag.begin(), m_arySupportedDamageTag.end(), hash) ==
            m_arySupportedDamageTag.end())
            return false;
    }
    return true;
}

bool CDamageArbiter::DefineShockwaveStrength(uint64_t hashKind, float force, float amount, float weight,
                                             const std::vector<int32_t> &athreshold,
                                             const std::vector<float> &avalue)
{
    if (athreshold.size() != avalue.size())
        return false;
    for (size_t i = 1; i < athreshold.size(); ++i) {
        if (athreshold[i] <= athreshold[i - 1])
            return false;
    }
    if (IShockwaveKind(hashKind) != int(m_aryShockwave.size()))
        return false;
    SShockwaveStrength strength = {hashKind, force, amount, weight, {}};
    for (size_t i = 0; i < athreshold.size(); ++i)
        strength.amaterial.push_back({athreshold[i], avalue[i]});
    m_aryShockwave.push_back(std::move(strength));
    return true;
}

uint64_t CDamageArbiter::ShockwaveKindFromTags(const std::vector<uint64_t> &ahashTag)
{
    uint64_t hashFound = ~0ull;
    for (uint64_t hash : ahashTag) {
        if (IShockwaveKind(hash) < 0)
            continue;
        if (hashFound != ~0ull && hashFound != hash)
            return ~0ull;
        hashFound = hash;
    }
    return hashFound;
}

bool CDamageArbiter::ShockwaveStrengthSplit(float radius, const std::vector<uint64_t> &ahashTag,
                                            std::vector<SShockwaveLevel> &alevelOut) const
{
    const int iKind = IShockwaveKind(ShockwaveKindFromTags(ahashTag));
    if (iKind < 0 || iKind >= int(m_aryShockwave.size()))
        return false;
    float sum = 0.0f;
    for (int i = 0; i <= iKind; ++i)
        sum += m_aryShockwave[size_t(i)].weight;
    float running = 0.0f;
    for (int i = iKind; i >= 0; --i) {
        const SShockwaveStrength &strength = m_aryShockwave[size_t(i)];
        if (strength.weight == 0.0f && sum != 0.0f)
            continue;
        running += strength.weight;
        const float reach = sum != 0.0f ? radius * running / sum : radius;
        alevelOut.push_back({strength.hashKind, reach, strength.force, strength.amount, strength.amaterial});
    }
    return true;
}

bool CDamageArbiter::ShockwaveTagsRaise(const std::vector<uint64_t> &ahashTag, uint64_t hashKind,
                                        std::vector<uint64_t> &ahashOut)
{
    const int iKind = IShockwaveKind(hashKind);
    const uint64_t hashOwn = ShockwaveKindFromTags(ahashTag);
    if (iKind < 0 || hashOwn == ~0ull)
        return false;
    ahashOut.clear();
    for (uint64_t hash : ahashTag) {
        if (hash != hashOwn)
            ahashOut.push_back(hash);
    }
    for (int i = 0; i <= iKind; ++i)
        ahashOut.push_back(g_ahashShockwaveKind[i]);
    return true;
}
