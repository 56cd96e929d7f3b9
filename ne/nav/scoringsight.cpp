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
constexpr int32_t kquerykSight = 6;
constexpr uint32_t kgrfQuerySight = 16;

using SSightCluster = CScoringEngine::SSightCluster;

// The rays of one sight rule, found through buckets of their yaw.
struct SSightClusterSet
{
    explicit SSightClusterSet(std::vector<SSightCluster> *pacluster) : m_pacluster(pacluster) {}

    // False when the set has no room for another ray.
    bool FAdd(const SVec4 &dir, float length, int32_t iResult)
    {
        std::vector<SSightCluster> &acluster = *m_pacluster;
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
                const SSightCluster &cluster = acluster[size_t(ic)];
                const float dot = std::clamp(Dot3(cluster.m_dir, dir), -1.0f, 1.0f);
                const float lateral = std::sin(std::acos(dot)) * std::max(cluster.m_length, length);
                if (lateral < lateralBest) {
                    lateralBest = lateral;
                    iBest = ic;
                }
            }
        }
        if (iBest >= 0 && acluster[size_t(iBest)].m_cMember < kcMemberMax) {
            SSightCluster &cluster = acluster[size_t(iBest)];
            cluster.m_aiResult[cluster.m_cMember] = iResult;
            cluster.m_adist[cluster.m_cMember++] = length;
            cluster.m_length = std::max(cluster.m_length, length);
            return true;
        }
        if (int(acluster.size()) >= kcClusterMax)
            return false;
        SSightCluster &cluster = acluster.emplace_back();
        cluster.m_dir = dir;
        cluster.m_length = length;
        cluster.m_aiResult[0] = iResult;
        cluster.m_adist[0] = length;
        cluster.m_cMember = 1;
        m_abucket[size_t(k)].push_back(int(acluster.size()) - 1);
        return true;
    }

    std::vector<SSightCluster> *m_pacluster;
    std::array<std::vector<int>, kcYawBucket> m_abucket;
};

// Sets that may block a sight ray: not those of the batch's two objects, nor of any character or
// ammunition. The context is the batch.
bool FSightBlocker(void *pvContext, const CPhysSet *pphysset)
{
    const auto *pbatch = static_cast<const CScoringEngine::SSightBatch *>(pvContext);
    const CSo *pso = pphysset->m_psoOwner;
    if (!pso)
        return true;
    const CBasic *pbasic = static_cast<const CLo *>(pso);
    if (pbasic == pbatch->m_apbasicIgnored[0] || pbasic == pbatch->m_apbasicIgnored[1])
        return false;
    return !FClassIdIsA(pso->ClassId(), kcidStep) && !FClassIdIsA(pso->ClassId(), kcidAmmo);
}

} // namespace

bool CScoringEngine::FQueueSightQueries(bool fSynchronous)
{
    const SScoringFunctionSetData *pdata = PData();
    if (!pdata || !(pdata->m_grfRuleKind & ((1 << SCORERULEK_SightToHead) | (1 << SCORERULEK_SightToEyes))))
        return false;
    ReleaseSightBatches();
    // Room for every rule at once: queued queries hold their batch's address as filter context.
    m_asightbatch.reserve(size_t(pdata->m_crule));
    for (int irule = 0; irule < pdata->m_crule; ++irule) {
        const int32_t kind = pdata->m_arule[irule].m_kind;
        if (kind != SCORERULEK_SightToHead && kind != SCORERULEK_SightToEyes)
            continue;
        SSightBatch &batch = m_asightbatch.emplace_back();
        batch.m_irule = irule;
        if (!FillSightRays(&batch)) {
            m_asightbatch.pop_back();
            continue;
        }
        const SRaySetFilter filter = {&FSightBlocker, &batch};
        if (fSynchronous) {
            std::vector<float> auHit(batch.m_aseg.size());
            g_worldmgr.m_xp.CastRayBatch(int(batch.m_aseg.size()), batch.m_aseg.data(), &filter, auHit.data());
            ApplySightResults(batch, auHit.data());
        } else {
            batch.m_idQuery = g_worldmgr.m_xp.QueueQuery(kquerykSight, int(batch.m_aseg.size()), batch.m_aseg.data(),
                                                         filter, kgrfQuerySight, this);
        }
    }
    return !m_asightbatch.empty();
}

bool CScoringEngine::FillSightRays(SSightBatch *pbatch)
{
    const SScoringFunctionSetData *pdata = PData();
    const SScoringFunctionSetData::SRule &rule = pdata->m_arule[pbatch->m_irule];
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

    pbatch->m_acluster.reserve(kcClusterMax);
    SSightClusterSet set(&pbatch->m_acluster);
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
    if (pbatch->m_acluster.empty())
        return false;
    pbatch->m_aseg.reserve(pbatch->m_acluster.size());
    for (SSightCluster &cluster : pbatch->m_acluster) {
        cluster.m_iSegment = int32_t(pbatch->m_aseg.size());
        pbatch->m_aseg.push_back({posEye, posEye + cluster.m_dir * cluster.m_length});
    }
    pbatch->m_apbasicIgnored[0] = b.m_pbasic && FClassIdIsA(b.m_pbasic->ClassId(), kcidStep) ? b.m_pbasic : nullptr;
    pbatch->m_apbasicIgnored[1] = a.m_pbasic && FClassIdIsA(a.m_pbasic->ClassId(), kcidSo) ? a.m_pbasic : nullptr;
    return true;
}

void CScoringEngine::ApplySightResults(const SSightBatch &batch, const float *auHit)
{
    const SScoringFunctionSetData *pdata = PData();
    if (!pdata || batch.m_irule < 0 || batch.m_irule >= pdata->m_crule)
        return;
    const SScoringFunctionSetData::SRule &rule = pdata->m_arule[batch.m_irule];
    // A member is blocked when the ray is hit before the member's own distance along it.
    for (const SSightCluster &cluster : batch.m_acluster) {
        const float uHit = auHit[cluster.m_iSegment];
        const bool fHit = uHit <= 1.0f;
        for (int im = 0; im < cluster.m_cMember; ++im) {
            const float uMember =
                cluster.m_length > 0.0f ? std::clamp(cluster.m_adist[im] / cluster.m_length, 0.0f, 1.0f) : 0.0f;
            const bool fBlocked = fHit && uHit < uMember;
            const size_t iResult = size_t(cluster.m_aiResult[im]);
            if (fBlocked == (rule.m_bExpected == 1) && iResult < m_aresult.size()) {
                m_aresult[iResult].m_total += rule.m_min;
                m_fDirty = true;
            }
        }
    }
}

void CScoringEngine::ReleaseSightBatches()
{
    for (const SSightBatch &batch : m_asightbatch) {
        if (batch.m_idQuery != -1)
            g_worldmgr.m_xp.CancelQueuedQuery(batch.m_idQuery);
    }
    m_asightbatch.clear();
}

bool CScoringEngine::FSightPending() const
{
    return std::any_of(m_asightbatch.begin(), m_asightbatch.end(),
                       [](const SSightBatch &batch) { return batch.m_idQuery != -1; });
}

void CScoringEngine::OnQueryComplete(int32_t idQuery, int cseg, const float *auHit)
{
    if (!m_pscrfns)
        return;
    for (SSightBatch &batch : m_asightbatch) {
        if (batch.m_idQuery == -1 || (batch.m_idQuery | 1) != (idQuery | 1))
            continue;
        if (cseg == int(batch.m_aseg.size()))
            ApplySightResults(batch, auHit);
        batch.m_idQuery = -1;
        return;
    }
}
