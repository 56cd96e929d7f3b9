#pragma once

#include <cstdint>

// Pack kinds form a forest: each of the 36 kinds has at most one parent kind.
constexpr int kcPackKind = 36;

// The bits of the kind's parent, its parent's parent and so on up to a root (bit k for kind
// k); the kind's own bit is not included; 0 for a root or a kind outside the table.
uint64_t PackKindMask(int kind);
