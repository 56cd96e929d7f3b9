#include "ne/script/splicecallback.h"

#include "ne/core/hashname.h"
#include "ne/script/basic.h"
#include "ne/script/spliceenv.h"
#include "ne/script/splicesymbol.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct SCallbackSource
{
    int32_t i;
    const char *pszName;
    const char *pszArgs;
};

constexpr SCallbackSource s_asource[] = {
#define SPLICE_CALLBACK(i, name, args) {i, name, args},
#include "ne/script/splicecallbacks.inc"
#undef SPLICE_CALLBACK
};
static_assert(sizeof(s_asource) / sizeof(s_asource[0]) == kcSpliceCallback);

constexpr const char *kpszStructPrefix = "Struct@";
constexpr int32_t kiCallbackOnLabel = 24;

// The built table: signatures with their 24-byte argument descriptors {struct layout hash
// or -1; argument name hash (0: the names come with the scripts); type code}.
struct STable
{
    SSpliceCallbackEntry aentry[kcSpliceCallback];
    SSpliceSignature asig[kcSpliceCallback];
    std::vector<SSpliceParam> aryparam[kcSpliceCallback];

    STable()
    {
        for (int i = 0; i < kcSpliceCallback; ++i) {
            const SCallbackSource &src = s_asource[i];
            std::vector<SSpliceParam> &aryparam = this->aryparam[i];
            std::string strArgs = src.pszArgs;
            size_t ich = 0;
            while (ich < strArgs.size()) {
                size_t ichEnd = strArgs.find(' ', ich);
                if (ichEnd == std::string::npos)
                    ichEnd = strArgs.size();
                const std::string strArg = strArgs.substr(ich, ichEnd - ich);
                ich = ichEnd + 1;
                uint64_t hashLayout = ~uint64_t(0);
                splicetype type;
                if (strArg.compare(0, std::strlen(kpszStructPrefix), kpszStructPrefix) == 0) {
                    hashLayout = std::strtoull(strArg.c_str() + std::strlen(kpszStructPrefix), nullptr, 16);
                    type = SpliceTypeFromName("Struct");
                } else {
                    type = SpliceTypeFromName(strArg.c_str());
                }
                aryparam.push_back({int64_t(hashLayout), 0, type});
            }
            const int32_t cArg = int32_t(aryparam.size());
            asig[i] = SSpliceSignature{cArg, cArg, aryparam.data()};
            aentry[i] = SSpliceCallbackEntry{uint64_t(HashName(src.pszName)), 0, &asig[i], src.pszName};
        }
    }
};

const STable &Table()
{
    static const STable s_table;
    return s_table;
}

const uint8_t *PbProcOf(CBasic *pobj, uint64_t hash)
{
    return pobj && pobj->spliceEnv ? PSpliceSymbolFind(pobj->spliceEnv, hash, kVarkProc) : nullptr;
}

} // namespace

const SSpliceCallbackEntry *PSpliceCallbackEntry(int32_t i)
{
    return i >= 0 && i < kcSpliceCallback ? &Table().aentry[i] : nullptr;
}

bool FHasSpliceCallback(CBasic *pobj, int32_t i)
{
    const SSpliceCallbackEntry *pentry = PSpliceCallbackEntry(i);
    return pentry && PbProcOf(pobj, pentry->hashName);
}

CSpliceThread *PRunSpliceFunctionDesc(CBasic *pobj, const SSpliceFunctionDesc &desc, int mode,
                                      const void *const *apvArg, void *pvResult)
{
    const uint8_t *pbProc = PbProcOf(pobj, desc.hashName);
    if (!pbProc)
        return nullptr;
    CLambda lam;
    std::memcpy(&lam, pbProc, sizeof(lam));
    CSpliceThread *pthread = PSpliceThreadNew();
    if (!pthread)
        return nullptr;
    pthread->AddRef();
    pthread->SetSelf(pobj);
    pthread->BeginCall(lam, 0, desc.psig, apvArg, pvResult, mode);
    const bool fDead = pthread->m_runState == kSpliceRunDead;
    pthread->Release();
    return fDead ? nullptr : pthread;
}

CSpliceThread *PRunSpliceCallback(CBasic *pobj, int32_t i, int mode, const void *const *apvArg,
                                  void *pvResult)
{
    const SSpliceCallbackEntry *pentry = PSpliceCallbackEntry(i);
    if (!pentry || !pobj || !pobj->spliceEnv)
        return nullptr;
    if (PbProcOf(pobj, pentry->hashName))
        return PRunSpliceFunctionDesc(pobj, *pentry, mode, apvArg, pvResult);
    const SpliceClass *pclass = pobj->spliceEnv->m_pclass;
    if (pclass && pclass->m_pfnCallback)
        pclass->m_pfnCallback(pobj, i, pentry->psig->m_cParam, apvArg, pvResult);
    return nullptr;
}

void RunSpliceCallback(CBasic *pobj, int32_t i, int mode, const void *const *apvArg, void *pvResult)
{
    PRunSpliceCallback(pobj, i, mode, apvArg, pvResult);
}

const uint8_t *RunSpliceFunction(CBasic *pobj, const CLambda &lam)
{
    CSpliceThread *pthread = PSpliceThreadNew();
    if (!pthread)
        return nullptr;
    pthread->AddRef();
    pthread->SetSelf(pobj);
    const uint8_t *pb = pthread->BeginCall(lam, 0, nullptr, nullptr, nullptr, 2);
    pthread->Release();
    return pb;
}

void CBasic::RunOnLabel(uint64_t hashLabel)
{
    const void *const apvArg[] = {&hashLabel};
    RunSpliceCallback(this, kiCallbackOnLabel, 2, apvArg, nullptr);
}
