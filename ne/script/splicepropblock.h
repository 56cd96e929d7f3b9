#pragma once

#include "ne/script/splicetype.h"

#include <cstdint>
#include <vector>

class CBasic;
class CSpawnable;
class CValueReleaseList;

// Object references in a property block: 32-bit link indexes within the spawn group, or 64-bit
// name hashes.
constexpr uint8_t kSpliceRefByName = 0;
constexpr uint8_t kSpliceRefByLink = 1;

// A property block: compiled code whose instructions carry their values inline.
struct SSplicePropBlock
{
    const uint8_t *pbCode;
    uint8_t refMode; // kSpliceRefByName, kSpliceRefByLink
};

// What one application of a block works with.
struct SSplicePropContext
{
    CBasic *ptarget;
    CBasic *pobjRefBase; // the filter of name look-ups; the target itself when it is a world object
    CSpawnable *pspawnCtx;
    uint8_t refMode;
};

// The parameter types of a call in a block.
struct SSpliceParamTypes
{
    const int32_t *atype;
    int32_t ctype;
};

// Runs the block on a newly spawned object: stores its constants into members and variables,
// calls natives and script functions on it and resolves references to other objects of its
// spawn group. Straight through, without a thread; stops at the first instruction it does not
// take. Main thread, during spawning.
void ApplySplicePropertyBlock(const SSplicePropBlock &block, CBasic *ptarget, CSpawnable *pspawnCtx,
                              CBasic *pobjRefBase);

// Where an instruction of a block keeps its inline value (or argument block) and where the next
// one starts; false for an opcode that ends the block, and for one that does not fit before
// pbEnd (null: unbounded).
bool FSplicePropLayout(const uint8_t *pw, const uint8_t *pbEnd, const uint8_t **ppbValue,
                       const uint8_t **ppbNext);

// Fixes up an argument block whose constant image holds references, names of Procs and list
// constants: the supplied parameters of class, Proc and list types get resolved values. New
// lists are registered in the release list when one is given.
void ResolveSpliceArgBlock(const SSplicePropContext &ctx, uint8_t *pbBlock, const SSpliceParamTypes &params,
                           uint32_t grfSupplied, vark vkResult, CValueReleaseList *preleaseList);
// One reference (the data it points to) of class index cid; null when it finds nothing or an
// object of another class.
CBasic *PResolveSpliceRef(const SSplicePropContext &ctx, const void *pvRef, int32_t cid);
CBasic *PResolveSpliceRefByName(const SSplicePropContext &ctx, uint64_t hash, int32_t cid);
// A list of references {array of reference pointers; int32 count}: every entry, nulls kept.
void ResolveSpliceRefList(const SSplicePropContext &ctx, const void *pvRefList, int32_t cid,
                          std::vector<CBasic *> *papobj);
