#include "extern/qvapp/Src/qvquadshaders.h"

namespace qv {
namespace {

// Our own tagged blobs: the tag and the program number the device runs.
constexpr uint8_t kabVertex[] = {'H', 'Q', 'S', 'H', 1};
constexpr uint8_t kabFlatColor[] = {'H', 'Q', 'S', 'H', 2};
constexpr uint8_t kabColorOutline[] = {'H', 'Q', 'S', 'H', 3};
constexpr uint8_t kabCopy[] = {'H', 'Q', 'S', 'H', 4};
constexpr uint8_t kabGammaSdr[] = {'H', 'Q', 'S', 'H', 5};
constexpr uint8_t kabGammaHdr[] = {'H', 'Q', 'S', 'H', 6};

} // namespace

QvShaderBlob QuadVertexShader()
{
    return {kabVertex, sizeof(kabVertex)};
}
QvShaderBlob FlatColorShader()
{
    return {kabFlatColor, sizeof(kabFlatColor)};
}
QvShaderBlob ColorOutlineShader()
{
    return {kabColorOutline, sizeof(kabColorOutline)};
}
QvShaderBlob CopyShader()
{
    return {kabCopy, sizeof(kabCopy)};
}
QvShaderBlob GammaSdrShader()
{
    return {kabGammaSdr, sizeof(kabGammaSdr)};
}
QvShaderBlob GammaHdrShader()
{
    return {kabGammaHdr, sizeof(kabGammaHdr)};
}

} // namespace qv
