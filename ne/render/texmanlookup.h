#pragma once

#include <cstdint>

class CPack;
class CTextureView;

// The texture manager's record of a name hash, requested for the pack at a request class when
// found; null for an unknown hash and for -1. Main thread.
CTextureView *FindTexmanTexture(CPack *ppack, uint64_t hash, int32_t kind);
