#pragma once

#include "ne/script/splicetype.h"

#include <cstddef>
#include <cstdint>

struct SSpliceSignature;

// The record of a call site whose compiled block differs from the called native's (or
// whose native is unknown): the pack linker builds it, the interpreter converts the
// argument block through it. Compiled code holds its address, so the layout is fixed.
struct SCallSiteEntry
{
    uint64_t m_hash; // argument or parameter name hash
    splicetype m_type;
    int32_t m_ib;        // offset in the compiled block (arguments) or the native's (parameters)
    uint64_t m_grfExtra; // parameters: 1 when optional
};
static_assert(sizeof(SCallSiteEntry) == 24);

// One pair of the remap: parameter index -> argument index (-1 parameter: an argument
// that matches no parameter). Chained by bucket.
struct SCallSiteRemapNode
{
    int32_t m_iParam;
    int32_t m_iArg;
    uint64_t m_reserved;
    SCallSiteRemapNode *m_pnodeNext;
};
static_assert(sizeof(SCallSiteRemapNode) == 24);

struct SCallSite
{
    static constexpr int s_cEntryMax = 32;
    static constexpr int s_cNodeMax = 50;
    static constexpr uint32_t s_cBucket = 53;

    uint64_t m_hash = ~uint64_t(0);
    uint8_t m_fBound = 1;
    splicetype m_typeDeclared = 0;
    splicetype m_typeBound = 0;
    uint32_t m_grfSupplied = 0;
    uint8_t m_fRecomputed = 0;
    uint8_t m_fChanged = 0;
    int32_t m_cbBlock = 0; // the native's block after recomputation
    SCallSiteEntry m_aarg[s_cEntryMax];
    int32_t m_cArg = 0;
    SCallSiteEntry m_aparam[s_cEntryMax];
    int32_t m_cParam = 0;
    SCallSiteRemapNode m_anode[s_cNodeMax];
    uint32_t m_cBucketRemap = 0;
    SCallSiteRemapNode **m_apBucket = nullptr; // m_apnodeBucket once linked
    uint32_t m_cNode = 0;
    SCallSiteRemapNode *m_apnodeBucket[s_cBucket];

    // The argument index of parameter iParam, or -1.
    int32_t IArgOfParam(int32_t iParam) const;
    // Chains the nodes into the buckets of this copy (after the record moved).
    void LinkRemap();
};
static_assert(offsetof(SCallSite, m_fBound) == 8 && offsetof(SCallSite, m_typeDeclared) == 12 &&
              offsetof(SCallSite, m_typeBound) == 16 && offsetof(SCallSite, m_grfSupplied) == 20 &&
              offsetof(SCallSite, m_fChanged) == 25 && offsetof(SCallSite, m_cbBlock) == 28 &&
              offsetof(SCallSite, m_aarg) == 32 && offsetof(SCallSite, m_aparam) == 808 &&
              offsetof(SCallSite, m_cParam) == 1576 && offsetof(SCallSite, m_cBucketRemap) == 2784 &&
              offsetof(SCallSite, m_apBucket) == 2792);

// The largest argument block the direct call form carries: its size is one byte of the
// call instruction.
constexpr int32_t kcbDirectCallBlockMax = 255;

// Lays the entries out after a result slot of typeResult's size, each at its type's
// alignment: writes their offsets and returns the block's size.
int32_t CbCallSiteLayout(splicetype typeResult, SCallSiteEntry *aentry, int32_t c);

// A method's own argument block, laid out by the same rule from its result type (void: no
// slot) and its signature (null: no parameters): writes each parameter's offset to aib (when
// not null) and returns the block's size. Handlers read their arguments at these offsets.
int32_t CbSpliceArgBlock(int32_t typeResult, const SSpliceSignature *psig, int32_t *aib);

// Compares the call's arguments with the native's parameters by name hash (and, for a
// bound call, by type), fills the remap and marks the record changed when the two layouts
// differ (always for an unbound call); a changed record gets both blocks' offsets
// recomputed from the result types.
void ReconcileFieldLayout(SCallSite *psite);

// Copies the supplied arguments of a block laid out as the call compiled it (pbArgs; null: none)
// into the native's block (pbBlock, m_cbBlock zeroed bytes) by the remap; answers the native's
// supplied mask. An argument whose type does not fit its parameter stays zero.
uint32_t MapCallSiteArgs(const SCallSite &site, const uint8_t *pbArgs, uint8_t *pbBlock);
// Whether the native's supplied mask (from MapCallSiteArgs) holds every parameter that is not
// optional: a native reads those without testing their bits, so a call that leaves one out must
// not reach it.
bool FCallSiteRequiredSupplied(const SCallSite &site, uint32_t grfParam);
