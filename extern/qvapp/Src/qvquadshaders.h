#pragma once

#include <cstddef>
#include <cstdint>

// The compiled shaders with which the platform layer draws the game image, rectangles and gamma
// into the back buffer (the same blobs serve both drivers).
namespace qv {

struct QvShaderBlob
{
    const uint8_t *pb;
    size_t cb;
};

QvShaderBlob QuadVertexShader();
QvShaderBlob FlatColorShader();
QvShaderBlob ColorOutlineShader();
QvShaderBlob CopyShader();
QvShaderBlob GammaSdrShader();
QvShaderBlob GammaHdrShader();

} // namespace qv
