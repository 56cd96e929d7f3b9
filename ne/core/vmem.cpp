#include "ne/core/vmem.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <sys/mman.h>

namespace {

constexpr uint64_t s_cbGiB = 1024ull * 1024ull * 1024ull;
// Offset from which the region table counts.
constexpr uint64_t s_cbRegionOrigin = 64 * s_cbGiB;
// Region i spans boundaries i and i + 1.
constexpr uint64_t s_acbRegionBoundary[CVirtualRegions::s_cRegion + 1] = {
    0,
    4 * s_cbGiB,
    8 * s_cbGiB,
    16 * s_cbGiB,
    20 * s_cbGiB,
    24 * s_cbGiB,
    64 * s_cbGiB,
    128 * s_cbGiB,
    944 * s_cbGiB,
};

void *PvMapOrNull(uint64_t cb, int prot, int flags)
{
    void *pv = mmap(nullptr, cb, prot, MAP_PRIVATE | MAP_ANONYMOUS | flags, -1, 0);
    if (pv == MAP_FAILED) {
        std::fprintf(stderr, "Memory: cannot map %" PRIu64 " bytes (%s)\n", cb, std::strerror(errno));
        return nullptr;
    }
    return pv;
}

} // namespace

void ReserveVirtualRegion(int iRegion, void **ppvBase, uint64_t *pcb)
{
    *ppvBase = nullptr;
    if (iRegion < 0 || iRegion >= CVirtualRegions::s_cRegion) {
        *pcb = 0;
        std::fprintf(stderr, "Memory: no virtual region %d\n", iRegion);
        return;
    }
    *pcb = s_acbRegionBoundary[iRegion + 1] - s_acbRegionBoundary[iRegion];
    // Address space only: no access and no swap accounting until committed.
    *ppvBase = PvMapOrNull(*pcb, PROT_NONE, MAP_NORESERVE);
}

int CVirtualRegions::IndexOf(uint64_t address)
{
    // Below the origin the subtraction wraps past the last boundary.
    uint64_t off = address - s_cbRegionOrigin;
    for (int i = 0; i < s_cRegion; ++i) {
        if (s_acbRegionBoundary[i] <= off && off < s_acbRegionBoundary[i + 1])
            return i;
    }
    return -1;
}

bool CVirtualRange::FCommit(uint64_t cbCommit)
{
    if (pvBase)
        return cbCommit <= cb; // never claim more than the range holds
    if (cbCommit == 0)
        return false;
    void *pv = PvMapOrNull(cbCommit, PROT_READ | PROT_WRITE, 0);
    if (!pv)
        return false;
    pvBase = pv;
    cb = cbCommit;
    return true;
}

void CVirtualRange::Decommit()
{
    if (pvBase) {
        // Nothing keeps the address after this, so the range is released
        // whole rather than left reserved and unreachable.
        munmap(pvBase, cb);
    }
    cb = 0;
    uSpare = 0;
    pvBase = nullptr;
}

bool FCommitPages(void *pv, uint64_t cb)
{
    return cb == 0 || mprotect(pv, cb, PROT_READ | PROT_WRITE) == 0;
}

void DecommitPages(void *pv, uint64_t cb)
{
    if (cb == 0)
        return;
    // The pages' contents go; the addresses stay reserved and inaccessible.
    madvise(pv, cb, MADV_DONTNEED);
    mprotect(pv, cb, PROT_NONE);
}
