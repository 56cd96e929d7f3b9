#include "ne/render/engineconstwriters.h"

#include "ne/camera/view.h"
#include "ne/math/xform.h"
#include "ne/render/commandcontext.h"
#include "ne/render/effecttime.h"

#include <cmath>
#include <cstring>

namespace {

void MarkChanged(SConstRecordRef rec)
{
    if (rec.prec)
        rec.prec->fChanged = 1;
}

// The record's whole bytes at once (the full-screen geometry record has no variable bits).
bool FWriteWhole(SConstRecordRef rec, const void *pv, uint32_t cb)
{
    if (!rec.pb || std::memcmp(rec.pb, pv, cb) == 0)
        return false;
    std::memcpy(rec.pb, pv, cb);
    MarkChanged(rec);
    return true;
}

} // namespace

SConstRecordRef ConstRecordRef(CCommandContext *pctx, int32_t reck)
{
    uint8_t *pb = pctx->PbConstRecord(reck);
    return {pb, pb ? &pctx->m_aconstrec[reck] : nullptr};
}

bool FWriteConstScalar(SConstRecordRef rec, uint32_t ib, float fl)
{
    if (!rec.pb)
        return false;
    float flOld;
    std::memcpy(&flOld, rec.pb + ib, sizeof(flOld));
    if (!(fl < flOld || fl > flOld))
        return false;
    std::memcpy(rec.pb + ib, &fl, sizeof(fl));
    MarkChanged(rec);
    return true;
}

bool FWriteConstVector(SConstRecordRef rec, uint32_t ib, const float *afl, uint32_t c)
{
    if (!rec.pb)
        return false;
    bool fChanged = false;
    for (uint32_t i = 0; i < c; ++i) {
        float flOld;
        std::memcpy(&flOld, rec.pb + ib + 4 * i, sizeof(flOld));
        fChanged |= !(afl[i] == flOld);
    }
    if (!fChanged)
        return false;
    std::memcpy(rec.pb + ib, afl, 4 * size_t(c));
    MarkChanged(rec);
    return true;
}

bool FWriteConstInt(SConstRecordRef rec, uint32_t ib, int32_t n)
{
    if (!rec.pb)
        return false;
    int32_t nOld;
    std::memcpy(&nOld, rec.pb + ib, sizeof(nOld));
    if (n == nOld)
        return false;
    std::memcpy(rec.pb + ib, &n, sizeof(n));
    MarkChanged(rec);
    return true;
}

bool FWriteConstRows(SConstRecordRef rec, uint32_t ib, const SVec4 *arow, uint32_t cRow, uint32_t cColumn)
{
    bool fChanged = false;
    for (uint32_t i = 0; i < cRow; ++i)
        fChanged |= FWriteConstVector(rec, ib + 16 * i, &arow[i].x, cColumn);
    return fChanged;
}

bool CompareAndCopyFloat3(SConstRecordRef rec, const float *aflSrc, float *aflDst)
{
    if (aflSrc[0] == aflDst[0] && aflSrc[1] == aflDst[1] && aflSrc[2] == aflDst[2])
        return false;
    std::memmove(aflDst, aflSrc, 3 * sizeof(float));
    MarkChanged(rec);
    return true;
}

void GetContextViewport(const CCommandContext *pctx, float afl[4])
{
    // No render-target set is bound through the context yet; its rectangle is the whole target.
    (void)pctx;
    afl[0] = 0.0f;
    afl[1] = 0.0f;
    afl[2] = 1.0f;
    afl[3] = 1.0f;
}

bool WriteViewConstants(const CView *pview, const SVec4 &s, bool fOriginRelative, uint32_t grfMask,
                        const CCommandContext *pctx, SConstRecordRef rec)
{
    bool fChanged = false;
    if (grfMask & 0x1) {
        SXform xform = fOriginRelative ? pview->m_mpVp : pview->m_mpWorldToClip;
        if (s.x != 0.0f || s.y != 0.0f || s.z != 0.0f || s.w != 0.0f) {
            for (SVec4 &row : xform.row)
                row.z += row.w * s.z;
        }
        fChanged |= FWriteConstRows(rec, 0, xform.row, 4, 4);
    }
    if (grfMask & 0x10000)
        fChanged |= FWriteConstRows(rec, 64, pview->m_mpVpPrevRebased.row, 4, 4);
    if (grfMask & 0x2) {
        float av[4];
        GetContextViewport(pctx, av);
        const float afl[4] = {(av[2] - av[0]) * 0.5f, (av[3] - av[1]) * -0.5f, (av[2] + av[0]) * 0.5f,
                              (av[3] + av[1]) * 0.5f};
        fChanged |= FWriteConstVector(rec, 128, afl, 4);
    }
    if (grfMask & 0x2000) {
        const int32_t *arect = pctx->m_rsPending.arect;
        const float x0 = float(arect[0]), y0 = float(arect[1]), x1 = float(arect[2]), y1 = float(arect[3]);
        const float afl[4] = {2.0f / (x1 - x0), -2.0f / (y1 - y0), -(x1 + x0) / (x1 - x0), (y0 + y1) / (y1 - y0)};
        fChanged |= FWriteConstVector(rec, 144, afl, 4);
    }
    if (grfMask & 0x1000) {
        // Without a bound render-target set the reciprocal size is (1, 1).
        const float afl[2] = {1.0f, 1.0f};
        fChanged |= FWriteConstVector(rec, 160, afl, 2);
    }
    if (grfMask & 0x8) {
        const SVec4 &pos = pview->m_posRenderOrigin;
        const float afl[3] = {fOriginRelative ? pos.x : 0.0f, fOriginRelative ? pos.y : 0.0f,
                              fOriginRelative ? pos.z : 0.0f};
        fChanged |= FWriteConstVector(rec, 208, afl, 3);
    }
    const float flTanHalf = std::tan(pview->m_fov * 0.5f);
    if (grfMask & 0x400)
        fChanged |= FWriteConstScalar(rec, 244, 5495.0f * 0.45258316f / flTanHalf);
    if (grfMask & 0x800)
        fChanged |= FWriteConstScalar(rec, 248, 5500.0f * 0.45258316f / flTanHalf);
    if (grfMask & 0x4000)
        fChanged |= FWriteConstScalar(rec, 252, EffectTimeSeconds());
    if (grfMask & 0x8000)
        fChanged |= FWriteConstScalar(rec, 256, EffectTimeSecondsClock2());
    // The HDR UI scale is written whatever the mask; without HDR output it is 1.
    fChanged |= FWriteConstScalar(rec, 264, 1.0f);
    return fChanged;
}

bool WriteObjectConstants(const SXform &xform, const SXform &xformPrev, const SXform &xformView, int32_t a,
                          int32_t b, uint32_t grfMask, float c, SConstRecordRef rec)
{
    bool fChanged = false;
    SXform m = xform;
    for (SVec4 &row : m.row)
        row.w = 0.0f;
    m.row[3].w = 1.0f;
    if (grfMask & 0x1)
        fChanged |= FWriteConstRows(rec, 0, m.row, 4, 4);
    if (grfMask & 0x80) {
        SXform p = xformPrev;
        for (SVec4 &row : p.row)
            row.w = 0.0f;
        p.row[3].w = 1.0f;
        fChanged |= FWriteConstRows(rec, 64, p.row, 4, 4);
    }
    if (grfMask & 0x2) {
        SVec4 arow[3];
        for (int i = 0; i < 3; ++i) {
            const SVec4 &r = m.row[i];
            const float lenSq = r.x * r.x + r.y * r.y + r.z * r.z;
            const float rLen = lenSq > g_flNormalizeMinSq ? 1.0f / std::sqrt(lenSq) : 0.0f;
            arow[i] = {r.x * rLen, r.y * rLen, r.z * rLen, 0.0f};
        }
        fChanged |= FWriteConstRows(rec, 128, arow, 3, 4);
    }
    if (grfMask & 0x4) {
        SXform mv;
        SXform::Multiply(mv, m, xformView);
        fChanged |= FWriteConstRows(rec, 176, mv.row, 4, 4);
    }
    if (grfMask & 0x8)
        fChanged |= FWriteConstScalar(rec, 240, c);
    if (grfMask & 0x20)
        fChanged |= FWriteConstInt(rec, 248, a);
    if (grfMask & 0x40)
        fChanged |= FWriteConstInt(rec, 252, b);
    return fChanged;
}

bool WriteViewInverseConstants(const CView *pview, const float aflRect[4], uint32_t grfMask, SConstRecordRef rec)
{
    SXform inv;
    SXform::Inverse(inv, pview->m_mpVp);
    bool fChanged = false;
    if (grfMask & 0x1)
        fChanged |= FWriteConstRows(rec, 0, inv.row, 4, 4);
    if (grfMask & 0x2) {
        const float x0 = aflRect[0], y0 = aflRect[1], x1 = aflRect[2], y1 = aflRect[3];
        const float sx = 2.0f / (x1 - x0), sy = -2.0f / (y1 - y0);
        const float tx = -(x0 + x1) / (x1 - x0), ty = (y0 + y1) / (y1 - y0);
        const SVec4 &i0 = inv.row[0], &i1 = inv.row[1], &i3 = inv.row[3];
        const SVec4 arow[4] = {{sx * i0.x, sx * i0.y, sx * i0.z, sx * i0.w},
                               {sy * i1.x, sy * i1.y, sy * i1.z, sy * i1.w},
                               inv.row[2],
                               {tx * i0.x + ty * i1.x + i3.x, tx * i0.y + ty * i1.y + i3.y,
                                tx * i0.z + ty * i1.z + i3.z, tx * i0.w + ty * i1.w + i3.w}};
        fChanged |= FWriteConstRows(rec, 64, arow, 4, 4);
    }
    if (grfMask & 0x4) {
        const SVec4 arow[3] = {{inv.row[0].x, inv.row[0].y, inv.row[0].z, 0.0f},
                               {inv.row[1].x, inv.row[1].y, inv.row[1].z, 0.0f},
                               {inv.row[3].x, inv.row[3].y, inv.row[3].z, 0.0f}};
        fChanged |= FWriteConstRows(rec, 128, arow, 3, 4);
    }
    return fChanged;
}

bool WriteFullscreenTriangleConstants(SConstRecordRef rec, const SVec4 &vec, const float aflRect[4], float yBottom,
                                      float depth, int32_t mode)
{
    const float x0 = aflRect[0], y0 = aflRect[1], x1 = aflRect[2], y1 = aflRect[3];
    float uv[3][2];
    if (mode == 0) {
        const float a[3][2] = {{2 * x1 - x0, y0}, {x0, 2 * y1 - y0}, {x0, y0}};
        std::memcpy(uv, a, sizeof(uv));
    } else if (mode == 1) {
        const float a[3][2] = {{2 * x1 - x0, y1}, {x0, 2 * y0 - y1}, {x0, y1}};
        std::memcpy(uv, a, sizeof(uv));
    } else {
        const float a[3][2] = {{y1, 2 * x0 - x1}, {2 * y0 - y1, x1}, {y1, x1}};
        std::memcpy(uv, a, sizeof(uv));
    }
    SVec4 arow[9] = {};
    // Lanes the layout leaves unused keep what the record held, so they never count as a change.
    if (rec.pb)
        std::memcpy(arow, rec.pb, sizeof(arow));
    const SVec4 apos[3] = {{3.0f, yBottom, depth, 1.0f}, {-1.0f, 3.0f, depth, 1.0f}, {-1.0f, yBottom, depth, 1.0f}};
    for (int i = 0; i < 3; ++i) {
        arow[i] = apos[i];
        arow[4 + i].x = uv[i][0];
        arow[4 + i].y = uv[i][1];
        arow[4 + i].z = 0.0f;
    }
    arow[8] = vec;
    return FWriteWhole(rec, arow, sizeof(arow));
}

bool WriteRectQuadConstants(SConstRecordRef rec, const SVec4 &vec, const float aflClip[4], const float aflTex[4],
                            float depth, int32_t mode)
{
    const float x0 = aflClip[0], y0 = aflClip[1], x1 = aflClip[2], y1 = aflClip[3];
    const float ul = aflTex[0], vt = aflTex[1], ur = aflTex[2], vb = aflTex[3];
    float uv[4][2];
    if (mode == 0) {
        const float a[4][2] = {{ur, vb}, {ul, vb}, {ur, vt}, {ul, vt}};
        std::memcpy(uv, a, sizeof(uv));
    } else if (mode == 1) {
        const float a[4][2] = {{ur, vt}, {ul, vt}, {ur, vb}, {ul, vb}};
        std::memcpy(uv, a, sizeof(uv));
    } else {
        const float a[4][2] = {{vt, ul}, {vt, ur}, {vb, ul}, {vb, ur}};
        std::memcpy(uv, a, sizeof(uv));
    }
    SVec4 arow[9] = {};
    if (rec.pb)
        std::memcpy(arow, rec.pb, sizeof(arow));
    const SVec4 apos[4] = {{x1, y1, depth, 1.0f}, {x0, y1, depth, 1.0f}, {x1, y0, depth, 1.0f}, {x0, y0, depth, 1.0f}};
    for (int i = 0; i < 4; ++i) {
        arow[i] = apos[i];
        arow[4 + i].x = uv[i][0];
        arow[4 + i].y = uv[i][1];
    }
    arow[7].z = 0.0f;
    arow[7].w = 0.0f;
    arow[8] = vec;
    return FWriteWhole(rec, arow, sizeof(arow));
}
