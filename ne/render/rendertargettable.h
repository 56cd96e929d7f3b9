#pragma once

#include "ne/render/rendertargetset.h"

#include <cstdint>

constexpr int kcRenderTargetRow = 68;

// The view size index of every row.
extern const int32_t g_aRowViewSize[kcRenderTargetRow];

// The render-target sets that every pass draws into, one per row; the rows the renderer uses are
// registered at start-up, which creates their textures. Main thread.
class CRenderTargetTable
{
public:
    CRenderTargetTable();

    // Start-up phase 2: registers the rows (their textures at the full view size) and builds a
    // one-attachment set over each.
    void Init();
    // Every sized row follows the view size table; the last row only while the upscaler needs it.
    void Refresh();

    CRenderTargetSet m_aset[kcRenderTargetRow];
    uint8_t m_afRegistered[kcRenderTargetRow] = {};
    int32_t m_cRegistered = 0;
    uint8_t m_fInit = 0;
    // The rows' own textures, which their sets borrow.
    SRenderTargetAttachment m_aattRow[kcRenderTargetRow];
};

// The one table, built before start-up.
extern CRenderTargetTable g_rendertargets;

CRenderTargetSet *PRenderTargetSetAt(CRenderTargetTable *ptable, int32_t row);
CTextureView *PRenderTargetViewAt(CRenderTargetTable *ptable, int32_t row);
int32_t RowViewSizeIndex(int32_t row);
// A set over the first attachments of the listed rows' sets and, unless depth row is -1, that
// row's depth attachment, all borrowed.
void InitRenderTargetSetFromRows(CRenderTargetTable *ptable, const int32_t *arow, int32_t c, int32_t rowDepth,
                                 CRenderTargetSet *pset);
void InitRenderTargetSetFromRow(CRenderTargetTable *ptable, int32_t row, int32_t rowDepth,
                                CRenderTargetSet *pset);

// Before a swap-chain resize: lets go of the textures of the sets bound to the view size.
void ReleaseSizedTargets(CRenderTargetTable *ptable);
// After a swap-chain resize: re-creates the sets bound to the view size at the new size.
void RecreateSizedTargets(CRenderTargetTable *ptable);
