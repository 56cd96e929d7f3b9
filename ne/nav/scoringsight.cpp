#include "ne/nav/scoringengine.h"

#include "ne/character/step.h"
#include "ne/nav/scoringfunctionset.h"
#include "ne/object/so.h"
#include "ne/phys/physset.h"
#include "ne/phys/xp.h"
#include "ne/reflect/classrec.h"
#include "ne/world/worldmgr.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <vector>

// The sight rules of a spot search: rays from a viewer's eyes to a character placed at each
// result, clustered so that results in nearly the same direction share one ray.

namespace {

constexpr int32_t kcidAmmo = 29;
constexpr int kcClusterMax = 64;
constexpr int kcMemberMax = 16;
constexpr int kcYawBucket = 18;
constexpr float kdistLateralMax = 100.0f; // a ray serves the results within this of it
constexpr float kTwoPi = 6.2831855f;

struct SSightCluster
{
    SVec4 m_dir;    // unit
    float m_length; // the farthest member's
    int32_t m_aiResult[kcMemberMax];
    float m_adist[kcMemberMax];
    int32_t m_cMember = 0;
};

// The rays of one sight rule, found through buckets of their yaw.
struct SSightClusterSet
{
    // False when the set has no room for another ray.
    bool FAdd(const SVec4 &dir, float length, int32_t iResult)
    {
        float yaw = std::atan2(dir.y, dir.x);
        if (yaw < 0.0f)
            yaw += kTwoPi;
        const float f = yaw * kcYawBucket / kTwoPi;
        const int k = int(std::floor(f)) % kcYawBucket;
        const int kNeighbour = (f - std::floor(f) >= 0.5f ? k + 1 : k + kcYawBucket - 1) % kcYawBucket;
        int iBest = -1;
        float lateralBest = kdistLateralMax;
        for (int kb : {k, kNeighbour}) {
            for (int ic : m_abucket[size_t(kb)]) {
                const SSightCluster &cluster = m_acluster[size_t(ic)];
                const float dot = std::clamp(Dot3(cluster.m_dir, dir), -1.0f, 1.0f);
                const float lateral = std::sin(std::acos(dot)) * std::max(cluster.m_length, length);
                if (lateral < lateralBest) {
                    lateralBest = lateral;
                    iBest = ic;
                }
            }
        }
        if (iBest >= 0 && m_acluster[size_t(iBest)].m_cMember < kcMemberMax) {
            SSightCluster &cluster = m_acluster[size_t(iBest)];
            cluster.m_aiResult[cluster.m_cMember] = iResult;
            cluster.m_adist[cluster.m_cMember++] = length;
            cluster.m_length = std::max(cluster.m_length, length);
            return true;
        }
        if (int(m_acluster.size()) >= kcClusterMax)
            return false;
        SSightCluster &cluster = m_acluster.emplace_back();
        cluster.m_dir = dir;
        cluster.m_length = length;
        cluster.m_aiResult[0] = iResult;
        cluster.m_adist[0] = length;
        cluster.m_cMember = 1;
        m_abucket[size_t(k)].push_back(int(m_acluster.size()) - 1);
        return true;
    }

    std::vector<SSightCluster> m_acluster;
    std::array<std::vector<int>, kcYawBucket> m_abucket;
};

// Sets that may block a sight ray: not those of the viewer or the placed character, nor of any
// character or ammunition.
struct SSightBlockers
{
    static bool FAccept(void *pvContext, const CPhysSet *pphysset)
    {
        const auto *pblockers = static_cast<const SSightBlockers *>(pvContext);
        const CSo *pso = pphysset->m_psoOwner;
        if (!pso)
            return true;
        const CBasic *pbasic = static_cast<const CLo *>(pso);
        if (pbasic == pblockers->m_pbasicViewer || pbasic == pblockers->m_pbasicPlaced)
            return false;
        return !FClassIdIsA(pso->ClassId(), kcidStep) && !FClassIdIsA(pso->ClassId(), kcidAmmo);
    }

    const CBasic *m_pbasicViewer;
    const CBasic *m_pbasicPlaced;
};

} // namespace

bool CScoringEngine::FQueueSightQueries()
{
    const SScoringFunctionSetData *pdata = PData();
    if (!pdata || !(pdata->m_grfRuleKind & ((1 << SCORERULEK_SightToHead) | (1 << SCORERULEK_SightToEyes))))
        return false;
    bool fAny = false;
    for (int irule = 0; irule < pdata->m_crule; ++irule) {
        const int32_t kind = pdata->m_arule[irule].m_kind;
        if (kind == SCORERULEK_SightToHead || kind == SCORERULEK_SightToEyes)
            fAny |= FCastSightRule(irule);
    }
    return fAny;
}

bool CScoringEngine::FCastSightRule(int irule)
{
    const SScoringFunctionSetData *pdata = PData();
    const SScoringFunctionSetData::SRule &rule = pdata->m_arule[irule];
    const auto pvarOf = [&](int8_t ivar) -> const SVariable * {
        return ivar >= 0 && size_t(ivar) < m_avar.size() && m_avar[size_t(ivar)].m_status == 3 &&
                       !m_avar[size_t(ivar)].m_aentry.empty()
                   ? &m_avar[size_t(ivar)]
                   : nullptr;
    };
    const SVariable *pvarViewer = pvarOf(rule.m_ivarFirst);
    const SVariable *pvarPlaced = pvarOf(rule.m_ivarSecond);
    if (!pvarViewer || !pvarPlaced)
        return false;
    const SVarEntry &a = pvarViewer->m_aentry[0];
    const SVarEntry &b = pvarPlaced->m_aentry[0];
    const bool fToHead = rule.m_kind == SCORERULEK_SightToHead;
    const float heightEye = fToHead ? a.m_heightPerception : a.m_heightHead;
    const float heightTarget = fToHead ? b.m_heightHead : b.m_heightPerception;
    const SVec4 posEye = {a.m_xform.row[3].x, a.m_xform.row[3].y, a.m_xform.row[3].z + heightEye, 1.0f};

    SSightClusterSet set;
    set.m_acluster.reserve(kcClusterMax);
    for (size_t i = 0; i < m_aresult.size() && m_aresult[i].m_total < pdata->m_scoreFailLimit; ++i) {
        const SVec4 &pos = m_aresult[i].m_xform.row[3];
        const SVec4 d = {pos.x - posEye.x, pos.y - posEye.y, pos.z + heightTarget - posEye.z, 0.0f};
        const float lengthSq = Dot3(d, d);
        const float length = lengthSq < FLT_MIN ? 0.0f : std::sqrt(lengthSq);
        const SVec4 dir = lengthSq <= 1e-30f ? SVec4{1, 0, 0, 0} : d * (1.0f / std::sqrt(lengthSq));
        if (!set.FAdd(dir, length, int32_t(i))) {
            m_aresult[i].m_total += rule.m_min;
            m_fDirty = true;
        }
    }
    if (set.m_acluster.empty())
        return false;

    std::vector<SRaySegment> aseg;
    aseg.reserve(set.m_acluster.size());
    for (const SSightCluster &cluster : set.m_acluster)
        aseg.push_back({posEye, posEye + cluster.m_dir * cluster.m_length});
    const CBasic *pbasicViewer = a.m_pbasic && FClassIdIsA(a.m_pbasic->ClassId(), kcidSo) ? a.m_pbasic : nullptr;
    const CBasic *pbasicPlaced = b.m_pbasic && FClassIdIsA(b.m_pbasic->ClassId(), kcidStep) ? b.m_pbasic : nullptr;
    SSightBlockers blockers = {pbasicViewer, pbasicPlaced};
    const SRaySetFilter filter = {&SSightBlockers::FAccept, &blockers};
    std::vector<float> auHit(aseg.size());
    g_worldmgr.m_xp.CastRayBatch(int(aseg.size()), aseg.data(), &filter, auHit.data());

    // A member is blocked when the ray is hit before the member's own distance along it.
    for (size_t ic = 0; ic < set.m_acluster.size(); ++ic) {
        const SSightCluster &cluster = set.m_acluster[ic];
        const bool fHit = auHit[ic] <= 1.0f;
        for (int im = 0; im < cluster.m_cMember; ++im) {
            const float uMember =
                cluster.m_length > 0.0f ? std::clamp(cluster.m_adist[im] / cluster.m_length, 0.0f, 1.0f) : 0.0f;
            const bool fBlocked = fHit && auHit[ic] < uMember;
            if (fBlocked == (rule.m_bExpected == 1)) {
                m_aresult[size_t(cluster.m_aiResult[im])].m_total += rule.m_min;
                m_fDirty = true;
            }
        }
    }
    return true;
}
