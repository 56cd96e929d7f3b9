#include "ne/natives/nativeblock.h"
#include "ne/object/sysencrejectvolume.h"
#include "ne/world/systemicmgr.h"

#include <cstdint>
#include <vector>

// The configuration calls of the systemic manager, made by its script while it is set up.
// An argument left out takes its default (bit i of grfSupplied tells whether argument i came).
// Main thread.

using namespace NativeBlock;

namespace {

CSystemicManager *PMgr(CBasic *pbasic)
{
    return static_cast<CSystemicManager *>(pbasic);
}

bool FSupplied(uint32_t grfSupplied, int iArg)
{
    return grfSupplied >> iArg & 1;
}

template <class T> T ArgOr(const uint8_t *pb, uint32_t grfSupplied, int iArg, T tDefault)
{
    return FSupplied(grfSupplied, iArg) ? Val<T>(pb) : tDefault;
}

// The names of a list of object ids; none for a nil list.
std::vector<uint64_t> Names(const uint8_t *pb)
{
    const SListView<uint64_t> view = List<uint64_t>(pb);
    return std::vector<uint64_t>(view.begin(), view.end());
}

} // namespace

// CONFIGURE_PROXY (proxy: OID at 0, group: OID at 8, kind at 16, roads at 20, cooldown: float at 24,
// strict navigation at 28, leave on scram at 29, counts toward the thresholds at 30)
void SystemicConfigureProxyNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied)
{
    const auto *pb = static_cast<const uint8_t *>(pvArgs);
    PMgr(pbasic)->ProxyConfigure(Val<uint64_t>(pb), ArgOr<int64_t>(pb + 8, grfSupplied, 1, -1),
                                 ArgOr<int32_t>(pb + 16, grfSupplied, 2, -1), ArgOr<int32_t>(pb + 20, grfSupplied, 3, 7),
                                 ArgOr<float>(pb + 24, grfSupplied, 4, 0.0f), ArgOr<bool>(pb + 28, grfSupplied, 5, false),
                                 ArgOr<bool>(pb + 29, grfSupplied, 6, true), ArgOr<bool>(pb + 30, grfSupplied, 7, true));
}

// ADD_POOL (name: OID at 0, kind at 8, count at 12, scoring set at 16, delay range: CLm at 32,
// spacing: float at 48, search radius: float at 52, during warp at 56, no exclusion at 57)
void SystemicAddPoolNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied)
{
    const auto *pb = static_cast<const uint8_t *>(pvArgs);
    PMgr(pbasic)->AddPool(Val<uint64_t>(pb), Val<int32_t>(pb + 8), ArgOr<int32_t>(pb + 12, grfSupplied, 2, kcSystemicUnbounded),
                          ArgOr<CBasic *>(pb + 16, grfSupplied, 3, nullptr),
                          ArgOr<SVec4>(pb + 32, grfSupplied, 4, SVec4{4, 5, 0, 0}),
                          ArgOr<float>(pb + 48, grfSupplied, 5, 0.0f), ArgOr<float>(pb + 52, grfSupplied, 6, 15000.0f),
                          ArgOr<bool>(pb + 56, grfSupplied, 7, false), ArgOr<bool>(pb + 57, grfSupplied, 8, false));
}

// ADD_POOL_GROUP (name: OID at 0, pools: list of OID at 8, spacing: float at 16)
void SystemicAddPoolGroupNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied)
{
    const auto *pb = static_cast<const uint8_t *>(pvArgs);
    const std::vector<uint64_t> ahash = Names(pb + 8);
    PMgr(pbasic)->AddPoolGroup(Val<uint64_t>(pb), ahash.data(), int(ahash.size()),
                               ArgOr<float>(pb + 16, grfSupplied, 2, 0.0f));
}

// CONFIGURE_SITE (kinds at 0, probability: float at 4)
void SystemicConfigureSiteNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied)
{
    const auto *pb = static_cast<const uint8_t *>(pvArgs);
    PMgr(pbasic)->ConfigureSite(Val<int32_t>(pb), ArgOr<float>(pb + 4, grfSupplied, 1, 1.0f));
}

// ADD_ENTRY (proxy: OID at 0, weight: float at 8, same-proxy spacing: float at 12)
void SystemicAddEntryNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied)
{
    const auto *pb = static_cast<const uint8_t *>(pvArgs);
    PMgr(pbasic)->AddEntry(Val<uint64_t>(pb), ArgOr<float>(pb + 8, grfSupplied, 1, 1.0f),
                           ArgOr<float>(pb + 12, grfSupplied, 2, 0.0f));
}

// TIME_OF_DAY_RULE (periods at 0)
void SystemicTimeOfDayRuleNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    PMgr(pbasic)->TimeOfDayRule(Val<int32_t>(static_cast<const uint8_t *>(pvArgs)));
}

// LOCATION_RULE (regions at 0)
void SystemicLocationRuleNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    PMgr(pbasic)->LocationRule(Val<int32_t>(static_cast<const uint8_t *>(pvArgs)));
}

// TASK_RULE (state at 0, task path: list of OID at 8)
void SystemicTaskRuleNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    const auto *pb = static_cast<const uint8_t *>(pvArgs);
    const std::vector<uint64_t> ahash = Names(pb + 8);
    PMgr(pbasic)->TaskRule(Val<int32_t>(pb), ahash.data(), int(ahash.size()), true);
}

// NOT_TASK_RULE (state at 0, task path: list of OID at 8)
void SystemicNotTaskRuleNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    const auto *pb = static_cast<const uint8_t *>(pvArgs);
    const std::vector<uint64_t> ahash = Names(pb + 8);
    PMgr(pbasic)->TaskRule(Val<int32_t>(pb), ahash.data(), int(ahash.size()), false);
}

// RUMOR_AVAILABLE_RULE (crier kinds at 0)
void SystemicRumorAvailableRuleNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    PMgr(pbasic)->RumorRule(Val<int32_t>(static_cast<const uint8_t *>(pvArgs)), true);
}

// NO_RUMOR_AVAILABLE_RULE (crier kinds at 0)
void SystemicNoRumorAvailableRuleNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    PMgr(pbasic)->RumorRule(Val<int32_t>(static_cast<const uint8_t *>(pvArgs)), false);
}

// SCRAM_SYSTEMIC -> bool at 0 (proxy file: CProxyFile at 8, OID at 16)
void SystemicScramNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    Put<bool>(pb, PMgr(pbasic)->ScramObject(Val<CBasic *>(pb + 8)));
}

// SET_XO_ROOT_FOR_SYSTEMIC (proxy file: CProxyFile at 0, root: CXo at 8)
void SystemicSetXoRootNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    const auto *pb = static_cast<const uint8_t *>(pvArgs);
    PMgr(pbasic)->SetXoRoot(Val<CBasic *>(pb), Val<CBasic *>(pb + 8));
}

// CHECK_REJECT_SYSENC_POS -> CSysencRejectVolume at 0 (pos: Point at 16, kinds at 32)
void SystemicCheckRejectPosNative(CBasic *, void *pvArgs, uint32_t)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    StoreObject(pb, CSysencRejectVolume::PFindContaining(Ref<SVec4>(pb + 16), Val<int32_t>(pb + 32)));
}
