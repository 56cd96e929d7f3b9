#pragma once

class CTextureView;

// The engine's 1 x 1 fallback textures, bound where a texture is missing: all four channels 0,
// and opaque black (R = G = B = 0, A = 1). Made at start-up; before that (and without a GPU
// backend) the views hold no texture and name the null view.
void CreateFallbackTextures();
const CTextureView &FallbackTextureZero();
const CTextureView &FallbackTextureBlack();
