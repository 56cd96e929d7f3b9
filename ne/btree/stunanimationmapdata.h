#pragma once

#include "ne/object/lodata.h"
#include "ne/script/exprcode.h"

#include <cstdint>

constexpr int32_t kcidStunAnimationMapData = 1040;

// A response of a stun animation map: the action it plays (by name), the response kind it
// answers and the condition under which it does (none when the program is empty).
struct SStunResponseEntry
{
    uint64_t m_hashAction = ~0ull;
    int32_t m_id = -1;
    SExprCode m_cond = {};
};

// A kind entry: the response kinds it covers, the character-kind mask it needs (0 any) and its
// condition.
struct SStunKindEntry
{
    uint64_t m_hash = ~0ull;
    const int32_t *m_aidKind = nullptr;
    int32_t m_cidKind = 0;
    uint32_t m_grfMask = 0;
    SExprCode m_cond = {};
};

// The definition of a stun animation map: its two tables, filled by the pack.
struct SStunAnimationMapData : SLoData
{
    // Load hook: resolves the class names pending in every entry's condition program.
    static void ResolveClassIds(SLoadable *pload);

    SStunResponseEntry *m_aresponse = nullptr;
    int32_t m_cresponse = 0;
    SStunKindEntry *m_akind = nullptr;
    int32_t m_ckind = 0;
};
