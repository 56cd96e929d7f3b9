#include "ne/online/netconfig_script.h"

#include "ne/core/hashname.h"
#include "ne/online/netconfig.h"
#include "ne/script/splicecallsite.h"
#include "ne/script/splicewaitable.h"
#include "ne/symbols/builtinsymbol.h"

#include <cstring>
#include <new>

namespace {

// Polled once per frame on clock 2: done once the store's downloads have settled.
class CConfigDownloadWaitable : public CSpliceWaitableListed
{
public:
    explicit CConfigDownloadWaitable(CNetConfigManager *pmgr)
        : CSpliceWaitableListed(kSpliceWaitClock2), m_pmgr(pmgr)
    {
    }
    bool FPoll() override { return m_pmgr->FDownloadsSettled(); }

private:
    CNetConfigManager *m_pmgr; // the store lives as long as the process
};

CNetConfigManager *PManager(CBasic *pbasic)
{
    return static_cast<CNetConfigManager *>(pbasic);
}

void WriteBool(void *pvArgs, bool f)
{
    std::memcpy(pvArgs, &f, sizeof(f));
}

} // namespace

void RequestLatestConfigNative(CBasic *pbasic, void *, uint32_t)
{
    PManager(pbasic)->RequestLatest();
}

void WaitForConfigDownloadNative(CBasic *pbasic, void *, uint32_t)
{
    auto *pwait = new CConfigDownloadWaitable(PManager(pbasic));
    pwait->AddRef(); // ours while the thread takes its own
    RunWithCurrentSpliceThreadIf(pwait);
    if (pwait->FPoll())
        pwait->Unlist();
    pwait->Release();
}

void IsLatestConfigUpToDateNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    WriteBool(pvArgs, PManager(pbasic)->FIsFresh());
}

void IsUsingSharedOrUpToDateLatestConfigNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    WriteBool(pvArgs, PManager(pbasic)->FIsUsable());
}

void IsConfigValidNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    static const int32_t s_ibSource = [] {
        const SBuiltinSymbol *psym =
            PBuiltinSymbolFind(kcidNetConfigManager, uint64_t(HashName("IS_CONFIG_VALID")), 0x0C);
        int32_t aib[1] = {0};
        CbSpliceArgBlock(psym->m_splicetype, psym->m_pSignature, aib);
        return aib[0];
    }();
    int32_t source = 0;
    std::memcpy(&source, static_cast<const uint8_t *>(pvArgs) + s_ibSource, sizeof(source));
    const CNetConfigManager *pmgr = PManager(pbasic);
    WriteBool(pvArgs, source >= 0 && source < CFGDK_Max && pmgr->m_asource[source].data.loaded);
}

void GetConfigVarNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied)
{
    static int32_t s_aib[3] = {-1, -1, -1};
    if (s_aib[0] < 0) {
        const SBuiltinSymbol *psym =
            PBuiltinSymbolFind(kcidNetConfigManager, uint64_t(HashName("GET_CONFIG_VAR")), 0x0C);
        CbSpliceArgBlock(psym->m_splicetype, psym->m_pSignature, s_aib);
    }
    auto *pb = static_cast<uint8_t *>(pvArgs);
    int32_t source = 0;
    uint64_t key = 0;
    std::memcpy(&source, pb + s_aib[0], sizeof(source));
    std::memcpy(&key, pb + s_aib[1], sizeof(key));
    CVariant varDefault;
    if (grfSupplied & 4)
        varDefault.Assign(*reinterpret_cast<const CVariant *>(pb + s_aib[2]));
    CVariant var;
    PManager(pbasic)->GetValue(source, key, varDefault, &var);
    new (pvArgs) CVariant(var); // the result slot takes its own reference
}
