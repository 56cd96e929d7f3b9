#pragma once

#include <cstdint>

class CTextureView;

// File kind codes, as streamed texture headers and the engine's own texture builders name them.
constexpr uint8_t kTextureKind2d = 0;     // a mip chain
constexpr uint8_t kTextureKindCube = 1;   // one mip
constexpr uint8_t kTextureKindVolume = 2; // one mip; the count is the depth
constexpr uint8_t kTextureKindRow = 3;    // height 1, a mip chain

// A texture creation description.
struct STextureDesc
{
    uint32_t kind = 0; // the low byte is the view's texkind
    uint32_t cx = 0;
    uint32_t cy = 0;
    uint32_t depth = 0; // read for volumes
    uint32_t zero0 = 0;
    uint32_t cMip = 0;
    uint32_t cArray = 0; // read when the kind is not a volume
    uint32_t zero1 = 0;
    uint32_t texformat = 0;
    uint32_t aunread[3] = {};
    uint8_t depthStencil = 0; // bit 0
    uint8_t renderTarget = 0; // bit 0
};

// The fields of a streamed texture's header that a description needs.
struct STextureHeader
{
    int8_t kind = 0;   // file kind code
    int8_t format = 0; // file format code
    uint8_t cMip = 0;
    uint16_t cx = 0;
    uint16_t cy = 0;
    uint16_t depth = 0;
};

// The view's texkind for a file kind code; -1 for a code outside 0..3.
int TexKindFromFileKind(int code);

// Zeroes the view and fills it from the description, with its total size.
void InitTextureDesc(CTextureView *pview, const STextureDesc &desc);
// A description from a streamed header. Headers are outside data: a kind or format code
// outside the tables, no mip or more than a view holds refuses it (false, view untouched).
bool TextureDescFromHeader(const STextureHeader &header, CTextureView *pview);
// The engine's own textures: a description from a size, file format code, mips (or the depth
// of a volume) and file kind code. A full 2D chain is capped at the size's chain; false (view
// untouched) for an unknown kind or format.
bool BuildTextureDesc(uint32_t cx, uint32_t cy, uint8_t format, uint32_t count, uint8_t kind, int32_t flags,
                      CTextureView *pview);
// Request flags of the named creation: depth-stencil use, render-target use.
constexpr uint32_t kreqTextureDepthStencil = 0x2;
constexpr uint32_t kreqTextureRenderTarget = 0x4;
// Describes the view as BuildTextureDesc does and gives it a GPU texture of that name, from the
// data when given; false (nothing made) for a description BuildTextureDesc refuses.
bool CreateNamedTexture(uint32_t cx, uint32_t cy, uint8_t format, uint32_t count, uint8_t kind, CTextureView *pview,
                        const void *pvData, int32_t flags, const char *pszName, uint32_t req);
