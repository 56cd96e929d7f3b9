#include "ne/core/memprofile.h"

#include <atomic>
#include <unistd.h>

namespace {

constexpr uint64_t s_cbMiB = 1024ull * 1024ull;
constexpr uint64_t s_cbAvailPhysMin = 8ull * 1024ull * s_cbMiB;
constexpr int32_t s_iProfileUnset = -1;
constexpr int32_t s_iProfileChosen = 6;
constexpr int32_t s_cProfile = 8;

// Per profile, MiB.
constexpr uint64_t s_mpiProfileCbHeapMiB[s_cProfile] = {384, 664, 384, 864, 484, 964, 584, 964};
constexpr uint64_t s_mpiProfileCbMainRegionMiB[s_cProfile] = {332, 448, 332, 658, 548, 1040, 548, 1040};
constexpr uint64_t s_mpiProfileCbTexmanMiB[s_cProfile] = {116, 116, 116, 116, 200, 200, 200, 200};
constexpr uint64_t s_mpiProfileCbSoundMiB[s_cProfile] = {64, 68, 64, 68, 88, 88, 88, 88};

// Constant-initialised, so the default heap may ask before any dynamic
// initialiser has run.
std::atomic<int32_t> s_iProfile{s_iProfileUnset};
std::atomic<uint64_t> s_cbAvailPhys{0};

uint64_t CbReadAvailPhys()
{
    long cPage = sysconf(_SC_AVPHYS_PAGES);
    long cbPage = sysconf(_SC_PAGESIZE);
    uint64_t cb = (cPage > 0 && cbPage > 0) ? uint64_t(cPage) * uint64_t(cbPage) : 0;
    return cb > s_cbAvailPhysMin ? cb : s_cbAvailPhysMin;
}

// Reads the available physical memory once and chooses the profile; racing
// first callers agree on the same values.
int32_t IProfileEnsure()
{
    int32_t iProfile = s_iProfile.load(std::memory_order_acquire);
    if (iProfile != s_iProfileUnset)
        return iProfile;
    uint64_t cbExpected = 0;
    s_cbAvailPhys.compare_exchange_strong(cbExpected, CbReadAvailPhys(), std::memory_order_acq_rel);
    s_iProfile.store(s_iProfileChosen, std::memory_order_release);
    return s_iProfileChosen;
}

} // namespace

uint64_t MemProfileCategoryBudget()
{
    return s_mpiProfileCbHeapMiB[IProfileEnsure()] * s_cbMiB;
}

uint64_t MemProfileMainRegionBytes()
{
    return s_mpiProfileCbMainRegionMiB[IProfileEnsure()] * s_cbMiB;
}

uint64_t MemProfileTexmanBudget()
{
    return s_mpiProfileCbTexmanMiB[IProfileEnsure()] * s_cbMiB;
}

uint64_t MemProfileSoundBudget()
{
    return s_mpiProfileCbSoundMiB[IProfileEnsure()] * s_cbMiB;
}

uint64_t AvailPhysMemory()
{
    IProfileEnsure();
    return s_cbAvailPhys.load(std::memory_order_acquire);
}
