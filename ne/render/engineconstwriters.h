#pragma once

#include <cstdint>

class CCommandContext;
class CView;
struct SConstRecord;
struct SVec4;
struct SXform;

// An engine constant record as its writers see it: the staged bytes and the record whose
// changed byte they set.
struct SConstRecordRef
{
    uint8_t *pb;
    SConstRecord *prec;
};

// The context's record of the kind (a constreck); null bytes outside the records.
SConstRecordRef ConstRecordRef(CCommandContext *pctx, int32_t reck);

// Compare-then-store, each returning whether the value changed. A scalar changes only when it
// is less or greater than the staged one, so a NaN never counts; vectors and matrix rows compare
// lane by lane for equality, so a NaN lane always counts; integers compare exactly.
bool FWriteConstScalar(SConstRecordRef rec, uint32_t ib, float fl);
bool FWriteConstVector(SConstRecordRef rec, uint32_t ib, const float *afl, uint32_t c);
bool FWriteConstInt(SConstRecordRef rec, uint32_t ib, int32_t n);
// cRow rows of 16 bytes each, cColumn floats of every row compared and stored.
bool FWriteConstRows(SConstRecordRef rec, uint32_t ib, const SVec4 *arow, uint32_t cRow, uint32_t cColumn);
// Copies three floats and sets the changed byte when they differ.
bool CompareAndCopyFloat3(SConstRecordRef rec, const float *aflSrc, float *aflDst);

// The view record (layout 0): the fields of the mask the view and the context give. s is the
// technique's clip-space depth offset; origin-relative picks the view's transform relative to
// its render origin over its absolute one.
bool WriteViewConstants(const CView *pview, const SVec4 &s, bool fOriginRelative, uint32_t grfMask,
                        const CCommandContext *pctx, SConstRecordRef rec);
// The object record (layout 1) without a glob slot: the slot's seed byte and the effect's depth
// offset are those of a slot.
bool WriteObjectConstants(const SXform &xform, const SXform &xformPrev, const SXform &xformView, int32_t a,
                          int32_t b, uint32_t grfMask, float c, SConstRecordRef rec);
// The view inverse record (layout 4) for a normalised rectangle {x0, y0, x1, y1}.
bool WriteViewInverseConstants(const CView *pview, const float aflRect[4], uint32_t grfMask, SConstRecordRef rec);
// The full-screen geometry record (layout 8), compared whole. Texture rectangle {x0, y0, x1, y1};
// mode 0 and 1 keep the axes (1 flips v), others swap them.
bool WriteFullscreenTriangleConstants(SConstRecordRef rec, const SVec4 &vec, const float aflRect[4], float yBottom,
                                      float depth, int32_t mode);
bool WriteRectQuadConstants(SConstRecordRef rec, const SVec4 &vec, const float aflClip[4], const float aflTex[4],
                            float depth, int32_t mode);

// The bound rectangle as a fraction of the bound render-target set; {0, 0, 1, 1} without one.
void GetContextViewport(const CCommandContext *pctx, float afl[4]);
