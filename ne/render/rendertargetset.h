#pragma once

#include "ne/render/targetdesc.h"
#include "ne/render/textureview.h"

#include <cstdint>

class CCommandContext;

// Attachment flags; the same word is the request when a set is created.
constexpr uint32_t kfTargetColor = 0x1;
constexpr uint32_t kfTargetDepth = 0x2;
constexpr uint32_t kfTargetShared = 0x4;   // the view render-target set's target; never released here
constexpr uint32_t kfTargetBorrowed = 0x8; // another set's texture; never released here
constexpr uint32_t kfTargetBackBuffer = 0x400000;
constexpr uint32_t kfTargetSrgb = 0x2000000;
constexpr uint32_t kfTargetDepthRead = 0x4000000;
constexpr uint32_t kfTargetHdrOutput =
    0x20000000; // R10G10B10A2 while HDR output is on; rebuilt by every refresh
constexpr uint32_t kfTargetWideColor = 0x40000000; // R10G10B10A2 while the wide-colour flag is on

constexpr int kcRenderTargetAttachment = 9;
// Creation flags of every set the renderer makes.
constexpr int32_t kgrfRenderTargetSetCreate = 41;

// One attachment: its texture, how that texture was described, the view that binds and reads it,
// a second view (a depth target's read view) and its flags.
struct SRenderTargetAttachment
{
    CTextureView viewTexture;
    STargetRecord target;
    CTextureView viewTarget;
    CTextureView viewSecond;
    uint32_t grf = 0;
};

// Up to nine attachments (colour targets and at most one depth target), a size, a normalised
// rectangle {x0, y0, x1, y1} and a write mask of four bits per colour attachment. Created,
// refreshed and released on the main thread; bound on the thread that records the context.
class CRenderTargetSet
{
public:
    int32_t m_cx = 0;
    int32_t m_cy = 0;
    int32_t m_iViewSize = -1; // -1: explicit size
    int32_t m_cSample = 0;
    int32_t m_cLayer = 0;
    float m_aflRect[4] = {-1, -1, 1, 1};
    uint32_t m_grfWriteMask = 0;
    SRenderTargetAttachment m_aatt[kcRenderTargetAttachment];
    int32_t m_cAttachment = 0;
    int32_t m_cColor = 0;
    int32_t m_iShared = -1;
    int32_t m_iDepth = -1;
    int32_t m_grfCreate = -1;
};

// View sizes that follow the render size rather than a fixed one.
bool FRenderScaled(int32_t iViewSize);
// The colour format a request asks for (texture formats of the front end).
uint32_t TargetFormatFromFlags(uint32_t grf);

void ResetRenderTargetSet(CRenderTargetSet *pset);
// Describes and creates the owned attachments (flags 0x4 and 0x8 clear) and the views of all.
// A borrowed attachment (0x8) takes its texture from apattColor (colour, in colour order) or
// pattDepth; a shared one (0x4) from the render context's view set. Null arrays are allowed.
void InitRenderTargetSet(CRenderTargetSet *pset, int32_t cx, int32_t cy, int32_t cAttachment,
                         const uint32_t *agrf, int32_t grfCreate,
                         const SRenderTargetAttachment *const *apattColor,
                         const SRenderTargetAttachment *pattDepth, int32_t cSample, int32_t cLayer,
                         int32_t iViewSize);
// Sized by the full view-size table at that index, then refreshed.
void InitViewRenderTargetSet(CRenderTargetSet *pset, int32_t iViewSize, int32_t cAttachment,
                             const uint32_t *agrf, int32_t grfCreate,
                             const SRenderTargetAttachment *const *apattColor,
                             const SRenderTargetAttachment *pattDepth, int32_t cSample, int32_t cLayer);
// Describes the same textures again when the set's view size changed, a target follows HDR
// output, or dynamic resolution reports a change; nothing for an explicit or 0 x 0 size.
void RefreshRenderTargetSet(CRenderTargetSet *pset);
void FreeRenderTargetSet(CRenderTargetSet *pset);
// Empties the set; frees no texture.
void ReleaseTargetSetTargets(CRenderTargetSet *pset);
// Releases the textures the set owns (attachments neither shared nor borrowed).
void ReleaseTargetSetTextures(CRenderTargetSet *pset);

void ClearRenderTarget(CRenderTargetSet *pset, CCommandContext *pctx, int32_t i, uint32_t rgba);
void ClearRenderTargetFloat(CRenderTargetSet *pset, CCommandContext *pctx, int32_t i, float r, float g,
                            float b, float a);
void ClearTargetSetDepth(CRenderTargetSet *pset, CCommandContext *pctx);
void ClearTargetSetDepthStencil(CRenderTargetSet *pset, CCommandContext *pctx);
void ResetTargetSetRect(CRenderTargetSet *pset, CCommandContext *pctx);
void SetTargetSetRect(CRenderTargetSet *pset, float x0, float y0, float x1, float y1, CCommandContext *pctx);
void SetColorViewRange(CRenderTargetSet *pset, int32_t iFirst, int32_t c);
void SetDepthViewRange(CRenderTargetSet *pset, int32_t iFirst, int32_t c);
void TransitionTargetSetToRead(CRenderTargetSet *pset, CCommandContext *pctx);
void TransitionRenderTextureToRead(CRenderTargetSet *pset, CCommandContext *pctx, int32_t i);

// Binds the set's colour attachments (index -1: all, in slots 0..; else that one in slot 0) and
// its depth target, with the pixel rectangle as viewport (null: the whole set) and the set's
// normalised rectangle as scissor. Slots bound before and not now are unbound. A null set binds
// nothing.
void BindRenderTargetSet(CCommandContext *pctx, CRenderTargetSet *pset, const int32_t *arect, int32_t i);

// Binds a set and puts the context's earlier binding back when restored. Recording thread.
class CScopedTargets
{
public:
    CScopedTargets() = default;
    CScopedTargets(CCommandContext *pctx, CRenderTargetSet *pset);
    // Remembers the binding only.
    void Capture(CCommandContext *pctx);
    void Bind(CRenderTargetSet *pset);
    // Rebinds what was remembered, once.
    void Restore();
    void RestoreAlways();

    CCommandContext *m_pctx = nullptr;
    CRenderTargetSet *m_psetBefore = nullptr;
    int32_t m_arectBefore[4] = {};
    uint8_t m_fActive = 0;
};
