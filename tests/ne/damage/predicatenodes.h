#pragma once

#include "ne/core/hashname.h"
#include "ne/damage/blackboardpredicate.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

// Predicate nodes and their second operands as content encodes them.

// Two float bounds [low, high): low in the low half.
inline uint64_t Bounds(float rLow, float rHigh)
{
    uint32_t uLow, uHigh;
    std::memcpy(&uLow, &rLow, 4);
    std::memcpy(&uHigh, &rHigh, 4);
    return uint64_t(uLow) | (uint64_t(uHigh) << 32);
}

// Two int32 halves: the first in the low half.
inline uint64_t Halves(int32_t nFirst, int32_t nSecond)
{
    return uint64_t(uint32_t(nFirst)) | (uint64_t(uint32_t(nSecond)) << 32);
}

// A test of op on the fact of that name.
inline SBlackboardPredicate NamedNode(int16_t op, const char *pszName, uint64_t qwB)
{
    SBlackboardPredicate node{};
    node.m_op = op;
    node.m_qwA = uint64_t(HashName(pszName));
    node.m_qwB = qwB;
    return node;
}

// A list whose root ANDs the nodes that follow it.
inline std::vector<SBlackboardPredicate> AllOf(std::initializer_list<SBlackboardPredicate> anodeChild)
{
    std::vector<SBlackboardPredicate> anode(1);
    anode[0].m_op = PREDOPK_And;
    anode[0].m_qwA = uint64_t(1) | (uint64_t(anodeChild.size() + 1) << 16);
    anode.insert(anode.end(), anodeChild);
    return anode;
}
