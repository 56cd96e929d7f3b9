#include "ne/script/splicecallsite.h"

#include "ne/reflect/classrec.h"
#include "ne/script/splicesignature.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

// An argument reaches a parameter of its own type, or of a class it derives from.
bool FArgFits(splicetype typeArg, splicetype typeParam)
{
    if (typeArg == typeParam)
        return true;
    const auto fClass = [](splicetype type) {
        return (type & (kSpliceTypeListBit | kSpliceTypeKindMask)) == kSpliceTypeObjectBit;
    };
    if (!fClass(typeArg) || !fClass(typeParam))
        return false;
    const int32_t cidArg = typeArg & kSpliceTypeClassMask, cidParam = typeParam & kSpliceTypeClassMask;
    if (cidParam >= kcClassRecord)
        return false;
    const SClassRecord &rec = g_aclassrec[cidParam];
    return cidArg >= rec.m_cid && cidArg <= rec.m_cidLast;
}

} // namespace

int32_t CbCallSiteLayout(splicetype typeResult, SCallSiteEntry *aentry, int32_t c)
{
    int32_t ib = typeResult == kSpliceTypeNil ? 0 : SpliceTypeSize(typeResult);
    for (int32_t i = 0; i < c; ++i) {
        const int32_t cbAlign = std::max(SpliceTypeAlign(aentry[i].m_type), 1);
        ib = (ib + cbAlign - 1) / cbAlign * cbAlign;
        aentry[i].m_ib = ib;
        ib += SpliceTypeSize(aentry[i].m_type);
    }
    return ib;
}

int32_t CbSpliceArgBlock(int32_t typeResult, const SSpliceSignature *psig, int32_t *aib)
{
    const int32_t cParam = psig ? std::max(psig->m_cParam, 0) : 0;
    std::vector<SCallSiteEntry> aentry(static_cast<size_t>(cParam));
    for (int32_t i = 0; i < cParam; ++i)
        aentry[size_t(i)] = {psig->m_aParam[i].m_hash, splicetype(psig->m_aParam[i].m_splicetype), 0, 0};
    const int32_t cb = CbCallSiteLayout(splicetype(typeResult), aentry.data(), cParam);
    for (int32_t i = 0; aib && i < cParam; ++i)
        aib[i] = aentry[size_t(i)].m_ib;
    return cb;
}

int32_t SCallSite::IArgOfParam(int32_t iParam) const
{
    if (m_cBucketRemap == 0 || !m_apBucket)
        return -1;
    for (const SCallSiteRemapNode *pnode = m_apBucket[uint32_t(iParam) % m_cBucketRemap]; pnode;
         pnode = pnode->m_pnodeNext) {
        if (pnode->m_iParam == iParam)
            return pnode->m_iArg;
    }
    return -1;
}

void SCallSite::LinkRemap()
{
    std::fill(std::begin(m_apnodeBucket), std::end(m_apnodeBucket), nullptr);
    for (uint32_t i = m_cNode; i-- > 0;) {
        SCallSiteRemapNode &node = m_anode[i];
        SCallSiteRemapNode *&pnodeHead = m_apnodeBucket[uint32_t(node.m_iParam) % s_cBucket];
        node.m_pnodeNext = pnodeHead;
        pnodeHead = &node;
    }
    m_cBucketRemap = s_cBucket;
    m_apBucket = m_apnodeBucket;
}

void ReconcileFieldLayout(SCallSite *psite)
{
    psite->m_cArg = std::clamp(psite->m_cArg, 0, SCallSite::s_cEntryMax);
    psite->m_cParam = std::clamp(psite->m_cParam, 0, SCallSite::s_cEntryMax);
    psite->m_cNode = 0;
    // Arguments not yet taken by a parameter; a repeated name keeps its first index.
    bool afOpen[SCallSite::s_cEntryMax] = {};
    for (int32_t i = 0; i < psite->m_cArg; ++i) {
        afOpen[i] = true;
        for (int32_t j = 0; j < i; ++j)
            afOpen[i] = afOpen[i] && psite->m_aarg[j].m_hash != psite->m_aarg[i].m_hash;
    }
    bool fChanged = !psite->m_fBound;
    const auto addNode = [psite](int32_t iParam, int32_t iArg) {
        if (psite->m_cNode < uint32_t(SCallSite::s_cNodeMax))
            psite->m_anode[psite->m_cNode++] = {iParam, iArg, 0, nullptr};
    };
    for (int32_t j = 0; j < psite->m_cParam; ++j) {
        const SCallSiteEntry &param = psite->m_aparam[j];
        int32_t f = -1;
        for (int32_t i = 0; i < psite->m_cArg && f < 0; ++i) {
            if (afOpen[i] && psite->m_aarg[i].m_hash == param.m_hash)
                f = i;
        }
        if (f < 0) {
            fChanged = true;
            continue;
        }
        if (f != j || (psite->m_fBound && psite->m_aarg[f].m_type != param.m_type))
            fChanged = true;
        addNode(j, f);
        afOpen[f] = false;
    }
    for (int32_t i = 0; i < psite->m_cArg; ++i) {
        if (afOpen[i]) {
            fChanged = true;
            addNode(-1, i);
        }
    }
    if (psite->m_typeDeclared != psite->m_typeBound)
        fChanged = true;
    // The direct call form names its block's size in one byte: a bound native whose block is
    // larger can only be reached through the record.
    if (psite->m_fBound &&
        CbCallSiteLayout(psite->m_typeBound, psite->m_aparam, psite->m_cParam) > kcbDirectCallBlockMax)
        fChanged = true;
    psite->m_fChanged = fChanged;
    if (fChanged) {
        psite->m_cbBlock = CbCallSiteLayout(psite->m_typeBound, psite->m_aparam, psite->m_cParam);
        CbCallSiteLayout(psite->m_typeDeclared, psite->m_aarg, psite->m_cArg);
        psite->m_fRecomputed = 1;
    }
    psite->LinkRemap();
}

uint32_t MapCallSiteArgs(const SCallSite &site, const uint8_t *pbArgs, uint8_t *pbBlock)
{
    const int32_t cParam = std::min(site.m_cParam, SCallSite::s_cEntryMax);
    uint32_t grf = 0;
    for (int32_t i = 0; i < cParam; ++i) {
        const int32_t j = site.IArgOfParam(i);
        if (j < 0 || j >= SCallSite::s_cEntryMax || !(site.m_grfSupplied & (1u << j)))
            continue;
        grf |= 1u << i;
        const SCallSiteEntry &param = site.m_aparam[i], &arg = site.m_aarg[j];
        const int cb = SpliceTypeSize(param.m_type);
        // An argument of another type reaches the native as a supplied zero.
        if (pbArgs && FArgFits(arg.m_type, param.m_type) && param.m_ib >= 0 &&
            int64_t(param.m_ib) + cb <= site.m_cbBlock)
            std::memcpy(pbBlock + param.m_ib, pbArgs + arg.m_ib, size_t(cb));
    }
    return grf;
}

bool FCallSiteRequiredSupplied(const SCallSite &site, uint32_t grfParam)
{
    const int32_t cParam = std::clamp(site.m_cParam, 0, SCallSite::s_cEntryMax);
    for (int32_t i = 0; i < cParam; ++i) {
        if (!(site.m_aparam[i].m_grfExtra & 1) && !(grfParam & (1u << i)))
            return false;
    }
    return true;
}
