#pragma once

#include <cstdint>

class CLo;

// Identity hashes of an object's place among its owners, the same on every machine and every run.

// Folds the 64-bit name of the object's definition, then of each owner up the owner chain
// (nearest first; a proxy file gives its proxy name), as h x 31 + ((m >> 32) ^ m) x 611957 in
// 32 bits, starting from the definition's term alone. 0 for no object.
uint32_t HashOwnerChain(const CLo *plo);
// n x 611957 + HashOwnerChain(object) x 31, in 32-bit wrap-around.
int32_t HashOwnerChainWithCount(int32_t n, const CLo *plo);
