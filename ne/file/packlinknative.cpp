#include "ne/file/packlinknative.h"

#include "extern/qvapp/Src/qvlog.h"
#include "ne/core/heap.h"
#include "ne/natives/nativeentry.h"
#include "ne/script/splicecallsite.h"
#include "ne/symbols/builtinsymbol.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace {

// The largest argument block of any native in the table; a call site declaring more
// cannot be a call of one.
constexpr int32_t kcbNativeBlockMax = 196;

uint8_t *PbOperandSlot(uint8_t *pbInsn)
{
    return reinterpret_cast<uint8_t *>((reinterpret_cast<uintptr_t>(pbInsn) + 4 + 7) & ~uintptr_t(7));
}

// Each native whose body is not built yet is named in the log once.
void LogUnbuiltOnce(const SNativeEntry *pentry)
{
    static std::set<const SNativeEntry *> s_setLogged; // main thread (pack linking)
    if (s_setLogged.insert(pentry).second)
        qv::LogChannel("Script", "Native '%s' is not available yet; its calls do nothing\n",
                       g_apszNativeName[pentry - g_aNativeEntry]);
}

// Whether the site's mask names only its arguments and its block fits a native's.
bool FCallSiteWellFormed(splicetype typeDeclared, const SCallSiteEntry *aarg, int32_t cArg, uint32_t grfSupplied)
{
    if (cArg < 0 || cArg > SCallSite::s_cEntryMax)
        return false;
    if (cArg < 32 && (grfSupplied >> cArg) != 0)
        return false;
    SCallSiteEntry aentry[SCallSite::s_cEntryMax];
    std::copy(aarg, aarg + cArg, aentry);
    return CbCallSiteLayout(typeDeclared, aentry, cArg) <= kcbNativeBlockMax;
}

} // namespace

SCallSite *BuildCallSite(uint64_t hash, bool fBound, splicetype typeDeclared, const SCallSiteEntry *aarg,
                         int32_t cArg, splicetype typeBound, const SSpliceSignature *psig, IAllocator *palloc,
                         uint32_t grfSupplied)
{
    if (cArg < 0 || cArg > SCallSite::s_cEntryMax || (psig && psig->m_cParam > SCallSite::s_cEntryMax))
        return nullptr;
    SCallSite site;
    site.m_hash = hash;
    site.m_fBound = fBound;
    site.m_typeDeclared = typeDeclared;
    site.m_typeBound = typeBound;
    site.m_cArg = cArg;
    for (int32_t i = 0; i < cArg; ++i)
        site.m_aarg[i] = {aarg[i].m_hash, aarg[i].m_type, 0, 0};
    site.m_cParam = psig ? psig->m_cParam : 0;
    for (int32_t j = 0; j < site.m_cParam; ++j) {
        const SSpliceParam &param = psig->m_aParam[j];
        site.m_aparam[j] = {param.m_hash, param.m_splicetype, 0, j >= psig->m_cParamRequired ? 1u : 0u};
    }
    ReconcileFieldLayout(&site);
    // Unchanged, argument i is parameter i: a required one left out keeps the record.
    const uint32_t grfRequired =
        psig && psig->m_cParamRequired > 0 ? (psig->m_cParamRequired >= 32 ? ~0u : (1u << psig->m_cParamRequired) - 1)
                                           : 0;
    if (!site.m_fChanged && !(fBound && (grfSupplied & grfRequired) != grfRequired))
        return nullptr;
    void *pv = palloc ? palloc->PvAllocRaw(sizeof(SCallSite), alignof(SCallSite)) : nullptr;
    if (!pv)
        return nullptr;
    SCallSite *psite = static_cast<SCallSite *>(std::memcpy(pv, &site, sizeof(SCallSite)));
    psite->LinkRemap();
    return psite;
}

bool PackLinkResolveNative(uint8_t *pbInsn, uint64_t hash, splicetype typeDeclared, const SCallSiteEntry *aarg,
                           int32_t cArg, IAllocator *palloc)
{
    uint8_t *pbQ = PbOperandSlot(pbInsn);
    uint32_t grfSupplied;
    std::memcpy(&grfSupplied, pbQ, sizeof(grfSupplied));
    const SNativeEntry *pentry = PNativeEntryFind(hash);
    if (pentry && !pentry->m_pfnThunk) {
        LogUnbuiltOnce(pentry);
        pentry = nullptr;
    }
    const bool fWellFormed = FCallSiteWellFormed(typeDeclared, aarg, cArg, grfSupplied);
    if (!fWellFormed)
        pentry = nullptr;
    const PfnNativeThunk pfn = pentry ? pentry->m_pfnThunk : nullptr;
    std::memcpy(pbQ + 8, &pfn, sizeof(pfn));
    SCallSite *psite =
        BuildCallSite(hash, pentry != nullptr, typeDeclared, aarg, fWellFormed ? cArg : 0,
                      pentry ? splicetype(pentry->m_typeResult) : typeDeclared,
                      pentry ? pentry->m_pSignature : nullptr, palloc, grfSupplied);
    if (!psite) {
        if (pentry)
            return true; // the call agrees with the entry: bound directly
        std::memset(pbQ + 8, 0, sizeof(pfn));
        return false;
    }
    psite->m_grfSupplied = grfSupplied;
    pbInsn[0] = kopNativeCallSite;
    std::memcpy(pbQ, &psite, sizeof(psite));
    return true;
}
