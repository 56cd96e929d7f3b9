#pragma once

#include <cstdint>

// The scope word of world object queries: one relation, one owner scope and
// one bit of the third group, plus modifiers.
enum : uint32_t {
    QUERYF_SelfOrDescendant = 0x1,
    QUERYF_Child = 0x2,
    QUERYF_Ancestor = 0x4,
    QUERYF_Nearest = 0x8,
    QUERYF_Anywhere = 0x10,
    QUERYF_SelfOrAncestor = 0x20,
    QUERYF_RelationMask = 0x3f,
    QUERYF_AnyOwner = 0x100,
    QUERYF_SameOwner = 0x200,
    QUERYF_OwnedBy = 0x400,
    QUERYF_InScope = 0x800,
    QUERYF_ExactOwner = 0x1000,
    QUERYF_OwnerMask = 0x1f00,
    QUERYF_AddedOnly = 0x10000,
    QUERYF_ResolveProxySite = 0x20000,
    QUERYF_NoHierarchyShortcut = 0x40000,
    QUERYF_ThirdA = 0x100000,
    QUERYF_ThirdB = 0x200000,
    QUERYF_ThirdC = 0x400000,
    QUERYF_ThirdMask = 0x700000,
};
