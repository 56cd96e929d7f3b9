#pragma once

#include "ne/math/vec.h"

#include <cstdint>

struct SPhysBspTree;

// A vertex of a clipped polygon. Lane w of the position is carried along by interpolation
// (callers keep a time or a parameter there).
struct SClipVertex
{
    SVec4 pos;
    int32_t iPlane;   // the tree plane whose cut made the vertex, -1 for an input vertex
    int32_t iFeature; // the plane or feature shared by the edge it was cut from, -1 when none
    int32_t id;       // unique per created vertex; -1 for an input vertex unless its caller numbered it
};

// A convex polygon in an intrusive singly linked list; its vertices follow the header in the
// same scratch block.
struct alignas(16) SClipPolygon
{
    SClipPolygon *ppolyNext;
    int32_t cVert;

    SClipVertex *AVert() { return reinterpret_cast<SClipVertex *>(this + 1); }
    const SClipVertex *AVert() const { return reinterpret_cast<const SClipVertex *>(this + 1); }
};
static_assert(sizeof(SClipPolygon) == 16);

// The first vertex's plane when it is the second vertex's plane or feature; else the first
// vertex's feature when that is; else -1.
int32_t SharedVertexFeature(const SClipVertex &a, const SClipVertex &b);

// Cuts convex polygons by the planes of a solid BSP tree and keeps the pieces inside the solid,
// then joins pieces back into outlines. Polygons, lists and tables live in the caller's scratch
// frame; dropped pieces are unlinked, not freed (the caller's frame pop reclaims them).
class CBspPolygonClipper
{
public:
    explicit CBspPolygonClipper(const SPhysBspTree *ptree) : m_ptree(ptree) {}

    // A zeroed polygon whose vertices have plane, feature and id -1.
    static SClipPolygon *PNewPolygon(int cVert);
    // Pushes the polygon, or its two pieces, on the front and back lists. A vertex on the plane
    // counts as in front.
    void SplitPolygon(SClipPolygon *ppoly, int iPlane, SClipPolygon *&plistFront, SClipPolygon *&plistBack);
    // Consume the input list and append the pieces inside the solid to the end of the output list.
    void ClipNode(int iNode, SClipPolygon *plistIn, SClipPolygon *&plistOut);
    void Clip(SClipPolygon *plistIn, SClipPolygon *&plistOut);
    // Joins fragments along their shared cut vertices into closed outlines, prepended to the
    // outline list. Every fragment vertex must carry an id below the counter: a caller numbers its
    // input vertices from the counter (and advances it) before clipping.
    void MergeOutlines(SClipPolygon *plistFragment, SClipPolygon *&plistOutline);

    const SPhysBspTree *m_ptree;
    int32_t m_idNext = 0;
};
