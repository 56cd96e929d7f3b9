#include "ne/render/rendertargettable.h"

#include "ne/render/graphicssettings.h"
#include "ne/render/rendercontext.h"
#include "ne/render/viewsizedtexture.h"

#include <algorithm>

CRenderTargetTable g_rendertargets;

const int32_t g_aRowViewSize[kcRenderTargetRow] = {
    1,  1, 1, 1,  1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  1, 1, 9, 9,  9,  9, 9, 9,  12,
    12, 9, 1, 19, 1, 1, 1, 1, 2, 2, 9, 9, 2, 2,  1, 1, 2, 15, 15, 2, 2, 2,  2,
    1,  3, 4, 4,  3, 4, 5, 5, 3, 4, 5, 5, 3, 16, 1, 1, 0, 1,  1,  1, 0, 21,
};

namespace {

constexpr int32_t krowUnregistered = 65;
constexpr int32_t krowUpscaler = 67;

// The request each row is registered with.
uint32_t GrfRequestOfRow(int32_t row)
{
    struct SRun
    {
        int32_t rowFirst;
        int32_t rowLast;
        uint32_t grf;
    };
    static constexpr SRun s_arun[] = {
        {0, 0, 0x5000002},    {66, 66, 0x5000002},  {1, 1, 0x1},          {3, 3, 0x1},
        {34, 34, 0x1},        {63, 63, 0x1},        {2, 2, 0x400},        {7, 7, 0x400},
        {4, 4, 0x2001},       {10, 11, 0x2001},     {14, 15, 0x2001},     {64, 64, 0x2001},
        {5, 6, 0x80},         {25, 25, 0x80},       {35, 37, 0x80},       {40, 41, 0x80},
        {44, 45, 0x80},       {58, 58, 0x80},       {8, 8, 0x2000},       {46, 49, 0x2000},
        {54, 57, 0x2000},     {9, 9, 0x20},         {32, 33, 0x20},       {12, 13, 0x200},
        {16, 19, 0x800},      {50, 53, 0x800},      {20, 21, 0x10000040}, {30, 30, 0x10000040},
        {59, 59, 0x10000040}, {22, 24, 0x10000800}, {26, 26, 0x20000},    {27, 28, 0x2000801},
        {29, 29, 0x2000800},  {31, 31, 0x8000},     {38, 39, 0x8000},     {42, 42, 0x8000},
        {43, 43, 0x40},       {60, 62, 0x20000000}, {67, 67, 0x20000000},
    };
    for (const SRun &run : s_arun)
        if (row >= run.rowFirst && row <= run.rowLast)
            return run.grf;
    return 0;
}

// Rows whose textures are made without unordered access.
bool FRowWithoutUav(int32_t row)
{
    static constexpr int32_t s_arow[] = {6, 9, 16, 17, 18, 19, 31, 40, 41, 44, 45, 64};
    return std::find(std::begin(s_arow), std::end(s_arow), row) != std::end(s_arow);
}

void RegisterRow(CRenderTargetTable *ptable, int32_t row)
{
    const int32_t iViewSize = g_aRowViewSize[row];
    const SViewSize size = g_aViewSize.acreate[iViewSize];
    const uint32_t grf = GrfRequestOfRow(row);
    SRenderTargetAttachment &att = ptable->m_aattRow[row];
    att = SRenderTargetAttachment{};
    att.grf = grf;
    const bool fScaled = FRenderScaled(iViewSize);
    if (grf & kfTargetDepth) {
        SDepthTargetDesc desc;
        ResetDepthTargetDesc(&desc);
        desc.cx = size.cx;
        desc.cy = size.cy;
        desc.cArray = 1;
        desc.f32Bit = 1;
        desc.fStencil = 1;
        desc.flags = fScaled ? kfDepthTargetDynamicResolution : 0;
        CreateDepthTargetTexture(&att.target, desc);
    } else {
        SColorTargetDesc desc;
        ResetColorTargetDesc(&desc);
        desc.cx = size.cx;
        desc.cy = size.cy;
        desc.cArray = 1;
        desc.texformat = TargetFormatFromFlags(grf);
        desc.flags = kfColorTargetRenderTarget | (fScaled ? kfColorTargetDynamicResolution : 0) |
                     (FRowWithoutUav(row) ? 0 : kfColorTargetUnorderedAccess);
        CreateColorTargetTexture(&att.target, desc);
    }
    att.viewTexture.m_ptex = att.target.ptex;
    ptable->m_afRegistered[row] = 1;
    ++ptable->m_cRegistered;
}

} // namespace

CRenderTargetTable::CRenderTargetTable()
{
    for (CRenderTargetSet &set : m_aset)
        ResetRenderTargetSet(&set);
}

void CRenderTargetTable::Init()
{
    m_fInit = 1;
    for (int32_t row = 0; row < kcRenderTargetRow; ++row)
        if (row != krowUnregistered && !m_afRegistered[row])
            RegisterRow(this, row);
    for (int32_t row = 0; row < kcRenderTargetRow; ++row) {
        if (!m_afRegistered[row])
            continue;
        const SViewSize size = g_aViewSize.acreate[g_aRowViewSize[row]];
        const uint32_t grf = m_aattRow[row].grf | kfTargetBorrowed;
        const SRenderTargetAttachment *apatt[1] = {&m_aattRow[row]};
        const bool fDepth = (grf & kfTargetDepth) != 0;
        InitRenderTargetSet(&m_aset[row], int32_t(size.cx), int32_t(size.cy), 1, &grf,
                            kgrfRenderTargetSetCreate, fDepth ? nullptr : apatt,
                            fDepth ? &m_aattRow[row] : nullptr, 1, 1, g_aRowViewSize[row]);
        m_aset[row].m_iViewSize = g_aRowViewSize[row];
        RefreshRenderTargetSet(&m_aset[row]);
    }
}

void CRenderTargetTable::Refresh()
{
    for (int32_t row = 0; row < kcRenderTargetRow; ++row) {
        if (m_aset[row].m_cx == 0 && m_aset[row].m_cy == 0)
            continue;
        if (row == krowUpscaler && g_graphicssettings.m_upscaleMethod == 0)
            continue;
        RefreshRenderTargetSet(&m_aset[row]);
    }
}

CRenderTargetSet *PRenderTargetSetAt(CRenderTargetTable *ptable, int32_t row)
{
    return row >= 0 && row < kcRenderTargetRow ? &ptable->m_aset[row] : nullptr;
}

CTextureView *PRenderTargetViewAt(CRenderTargetTable *ptable, int32_t row)
{
    CRenderTargetSet *pset = PRenderTargetSetAt(ptable, row);
    return pset && pset->m_cAttachment > 0 ? &pset->m_aatt[0].viewTarget : nullptr;
}

int32_t RowViewSizeIndex(int32_t row)
{
    return row >= 0 && row < kcRenderTargetRow ? g_aRowViewSize[row] : -1;
}

void InitRenderTargetSetFromRows(CRenderTargetTable *ptable, const int32_t *arow, int32_t c, int32_t rowDepth,
                                 CRenderTargetSet *pset)
{
    c = std::clamp(c, 0, kcRenderTargetAttachment - (rowDepth >= 0 ? 1 : 0));
    uint32_t agrf[kcRenderTargetAttachment] = {};
    const SRenderTargetAttachment *apatt[kcRenderTargetAttachment] = {};
    int32_t cAttachment = 0;
    for (int32_t i = 0; i < c; ++i) {
        const SRenderTargetAttachment &att = ptable->m_aset[arow[i]].m_aatt[0];
        agrf[cAttachment] = (att.grf & kfTargetShared) ? att.grf : att.grf | kfTargetBorrowed;
        apatt[cAttachment++] = &att;
    }
    const CRenderTargetSet *psetDepth = rowDepth >= 0 ? &ptable->m_aset[rowDepth] : nullptr;
    const SRenderTargetAttachment *pattDepth =
        psetDepth && psetDepth->m_iDepth >= 0 ? &psetDepth->m_aatt[psetDepth->m_iDepth] : nullptr;
    if (pattDepth)
        agrf[cAttachment++] =
            (pattDepth->grf & kfTargetShared) ? pattDepth->grf : pattDepth->grf | kfTargetBorrowed;
    const CRenderTargetSet &setFirst = ptable->m_aset[c > 0 ? arow[0] : std::max(rowDepth, 0)];
    int32_t cx = setFirst.m_cx;
    int32_t cy = setFirst.m_cy;
    const int32_t iViewSize = setFirst.m_iViewSize;
    if (iViewSize >= 0) {
        cx = int32_t(g_aViewSize.acreate[iViewSize].cx);
        cy = int32_t(g_aViewSize.acreate[iViewSize].cy);
    }
    InitRenderTargetSet(pset, cx, cy, cAttachment, agrf, kgrfRenderTargetSetCreate, apatt, pattDepth,
                        setFirst.m_cSample, psetDepth ? psetDepth->m_cLayer : 0, iViewSize);
    if (iViewSize >= 0) {
        pset->m_iViewSize = iViewSize;
        RefreshRenderTargetSet(pset);
    }
}

void InitRenderTargetSetFromRow(CRenderTargetTable *ptable, int32_t row, int32_t rowDepth,
                                CRenderTargetSet *pset)
{
    InitRenderTargetSetFromRows(ptable, &row, 1, rowDepth, pset);
}

void ReleaseSizedTargets(CRenderTargetTable *ptable)
{
    // Fixed sizes (9 to 14) keep their textures across a resize.
    for (int32_t row = 0; row < kcRenderTargetRow; ++row) {
        const int32_t iViewSize = g_aRowViewSize[row];
        if (!ptable->m_afRegistered[row] || (iViewSize >= 9 && iViewSize <= 14))
            continue;
        SRenderTargetAttachment &att = ptable->m_aattRow[row];
        att.viewTexture.ReleaseTexture();
        att.target.ptex = nullptr;
        ptable->m_afRegistered[row] = 0;
        --ptable->m_cRegistered;
        ReleaseTargetSetTargets(&ptable->m_aset[row]);
    }
}

void RecreateSizedTargets(CRenderTargetTable *ptable)
{
    g_renderctx.ResetOutputSizes();
    // Only a table made at start-up has rows to make again.
    if (ptable->m_fInit)
        ptable->Init();
    ptable->Refresh();
    RefreshRenderTargetSet(&g_renderctx.m_setView);
}
