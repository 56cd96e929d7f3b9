#pragma once

#include <cstdint>

// Thin wrappers over the operating system's virtual memory.

// Reserves (without committing) the size of region iRegion of the region
// table anywhere; *ppvBase is null on failure or for a region outside 0..7.
void ReserveVirtualRegion(int iRegion, void **ppvBase, uint64_t *pcb);

struct CVirtualRegions
{
    static constexpr int s_cRegion = 8;

    // The region holding an address 64 GiB on, or -1.
    static int IndexOf(uint64_t address);
    static int IndexOf(const void *pv) { return IndexOf(reinterpret_cast<uint64_t>(pv)); }
};

// One committed range of read-write memory.
struct CVirtualRange
{
    // True when the range now holds at least cb bytes.
    bool FCommit(uint64_t cbCommit);
    void Decommit();

    uint64_t cb = 0; // bytes
    uint32_t uSpare = 0;
    void *pvBase = nullptr; // null while the range holds no memory
};

// Commits (read-write) or decommits whole pages inside a reserved range; the
// range keeps its addresses either way.
bool FCommitPages(void *pv, uint64_t cb);
void DecommitPages(void *pv, uint64_t cb);
