#include "ne/math/hull.h"

#include "ne/core/allocstack.h"
#include "ne/core/heap.h"
#include "ne/math/plane.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

constexpr float s_flOneThird = 0.33333334f;
// Distances below this many float epsilons of the cloud's extent are
// rounding noise: a smaller tolerance cannot separate points.
constexpr float s_flRoundingEpsilons = 4.0f;
// New faces whose corners are closer to collinear than this sine would get
// no meaningful plane.
constexpr float s_flFaceSinMinSq = 1e-12f;

struct SHullFace;

// An input point. It sits in one membership list (remaining, hull or
// discarded); a remaining point also sits in the conflict list of a face it
// lies outside of.
struct SHullPoint
{
    SVec4 pos;
    SHullPoint *prev, *next;
    SHullFace *face;
    SHullPoint *cprev, *cnext;
    int iSrc;
    int iOut;   // -1 until written
    int iStamp; // horizon walk that last met it as an edge start
};

// A triangle counter-clockwise seen from outside; adj[i] shares the edge
// from v[i] to v[i + 1].
struct SHullFace
{
    SVec4 plane;
    SHullPoint *v[3];
    SHullFace *adj[3];
    SHullFace *prev, *next;
    SHullPoint *conflictHead, *conflictTail;
    int iOut;
    int fVisible;
};

template <class T> struct SList
{
    T *head = nullptr;
    T *tail = nullptr;
};

// Intrusive doubly linked lists over either pair of a node's links.
template <class T, T *T::*Prev, T *T::*Next> void PushBack(SList<T> &list, T *p)
{
    p->*Prev = list.tail;
    p->*Next = nullptr;
    if (list.tail)
        list.tail->*Next = p;
    else
        list.head = p;
    list.tail = p;
}

template <class T, T *T::*Prev, T *T::*Next> void Unlink(SList<T> &list, T *p)
{
    if (p->*Prev)
        p->*Prev->*Next = p->*Next;
    else
        list.head = p->*Next;
    if (p->*Next)
        p->*Next->*Prev = p->*Prev;
    else
        list.tail = p->*Prev;
    p->*Prev = nullptr;
    p->*Next = nullptr;
}

// A horizon edge from a to b of a visible face; across it the face beyond,
// whose edge from b to a is in slot iSlotBeyond.
struct SHorizonEdge
{
    SHullPoint *a, *b;
    SHullFace *beyond;
    int iSlotBeyond;
};

// One face of the depth-first walk over the visible faces: its edges are
// taken from slot iSlot on, cLeft more of them.
struct SWalkFrame
{
    SHullFace *face;
    int iSlot;
    int cLeft;
};

class CHullBuilder
{
public:
    CHullBuilder(float tol, int count, const SVec4 *aPoint, CAllocStack *pstack);
    bool FBuild();
    void Write(SConvexHull &hull);

private:
    float Distance(const SHullFace *face, const SHullPoint *p) const
    {
        return Dot3(face->plane, p->pos) - face->plane.w;
    }
    void MoveToHull(SHullPoint *p);
    void Discard(SHullPoint *p);
    void RemoveFromConflicts(SHullPoint *p);
    void AddConflict(SHullFace *face, SHullPoint *p);
    SHullFace *PFaceNew(SHullPoint *a, SHullPoint *b, SHullPoint *c);
    void UnlinkFace(SHullFace *face);
    // The first face in list order the point lies outside of, or null.
    SHullFace *PFaceOutside(const SHullPoint *p) const;
    void AssignOrDiscard(SHullPoint *p);
    bool FInitialTetrahedron();
    // Grows the hull by face's eye; false when the face has none (final).
    bool FExpand(SHullFace *face);
    // Collects the faces the eye is more than flVisible above, starting from
    // face, and the horizon around them; false unless it is one simple loop.
    bool FWalkHorizon(SHullFace *face, SHullPoint *eye, float flVisible);
    // Every new face (horizon edge and eye) spans a proper triangle.
    bool FNewFacesSound(const SHullPoint *eye) const;
    void ClearVisible();

    float m_tol;      // the caller's tolerance, at least the rounding noise
    float m_tolRound; // the rounding noise of the cloud's coordinates
    SHullPoint *m_aPoint;
    int m_cFaceMax;
    SHorizonEdge *m_aHorizon;
    int m_cHorizon = 0;
    SWalkFrame *m_aFrame;
    SHullFace **m_apVisible;
    int m_cVisible = 0;
    int m_iStamp = 0;

    SList<SHullPoint> m_listRemaining, m_listHull, m_listDiscarded;
    SList<SHullFace> m_listFace;
    SHullFace *m_pFaceFree = nullptr; // linked through next
    int m_cFaceFree = 0;
    SHullFace *m_pIter = nullptr; // the face walk; unlinking a face moves it on
};

CHullBuilder::CHullBuilder(float tol, int count, const SVec4 *aPoint, CAllocStack *pstack)
    : m_tol(tol), m_tolRound(0.0f)
{
    m_aPoint = static_cast<SHullPoint *>(PvAllocFrom(sizeof(SHullPoint) * uint64_t(count), pstack));
    SVec4 extent = g_vecZero;
    for (int i = 0; i < count; ++i) {
        SHullPoint *p = &m_aPoint[i];
        std::memset(static_cast<void *>(p), 0, sizeof(*p));
        p->pos = aPoint[i];
        p->iSrc = i;
        p->iOut = -1;
        p->iStamp = -1;
        // A point without finite coordinates has no place on a hull.
        if (!std::isfinite(p->pos.x) || !std::isfinite(p->pos.y) || !std::isfinite(p->pos.z)) {
            PushBack<SHullPoint, &SHullPoint::prev, &SHullPoint::next>(m_listDiscarded, p);
            continue;
        }
        extent = VecMax(extent, VecAbs(p->pos));
        PushBack<SHullPoint, &SHullPoint::prev, &SHullPoint::next>(m_listRemaining, p);
    }
    m_tolRound = s_flRoundingEpsilons * FLT_EPSILON * (extent.x + extent.y + extent.z);
    if (!(m_tol >= m_tolRound))
        m_tol = m_tolRound;
    // A hull of v vertices has 2v - 4 faces and a horizon of at most v edges.
    m_cFaceMax = 2 * count;
    SHullFace *aFace =
        static_cast<SHullFace *>(PvAllocFrom(sizeof(SHullFace) * uint64_t(m_cFaceMax), pstack));
    for (int i = m_cFaceMax - 1; i >= 0; --i) {
        aFace[i].next = m_pFaceFree;
        m_pFaceFree = &aFace[i];
    }
    m_cFaceFree = m_cFaceMax;
    m_aHorizon =
        static_cast<SHorizonEdge *>(PvAllocFrom(sizeof(SHorizonEdge) * uint64_t(m_cFaceMax), pstack));
    m_aFrame = static_cast<SWalkFrame *>(PvAllocFrom(sizeof(SWalkFrame) * uint64_t(m_cFaceMax), pstack));
    m_apVisible = static_cast<SHullFace **>(PvAllocFrom(sizeof(SHullFace *) * uint64_t(m_cFaceMax), pstack));
}

void CHullBuilder::MoveToHull(SHullPoint *p)
{
    RemoveFromConflicts(p);
    Unlink<SHullPoint, &SHullPoint::prev, &SHullPoint::next>(m_listRemaining, p);
    PushBack<SHullPoint, &SHullPoint::prev, &SHullPoint::next>(m_listHull, p);
}

void CHullBuilder::Discard(SHullPoint *p)
{
    RemoveFromConflicts(p);
    Unlink<SHullPoint, &SHullPoint::prev, &SHullPoint::next>(m_listRemaining, p);
    PushBack<SHullPoint, &SHullPoint::prev, &SHullPoint::next>(m_listDiscarded, p);
}

void CHullBuilder::RemoveFromConflicts(SHullPoint *p)
{
    if (!p->face)
        return;
    SList<SHullPoint> list = {p->face->conflictHead, p->face->conflictTail};
    Unlink<SHullPoint, &SHullPoint::cprev, &SHullPoint::cnext>(list, p);
    p->face->conflictHead = list.head;
    p->face->conflictTail = list.tail;
    p->face = nullptr;
}

void CHullBuilder::AddConflict(SHullFace *face, SHullPoint *p)
{
    SList<SHullPoint> list = {face->conflictHead, face->conflictTail};
    PushBack<SHullPoint, &SHullPoint::cprev, &SHullPoint::cnext>(list, p);
    face->conflictHead = list.head;
    face->conflictTail = list.tail;
    p->face = face;
}

SHullFace *CHullBuilder::PFaceNew(SHullPoint *a, SHullPoint *b, SHullPoint *c)
{
    SHullFace *face = m_pFaceFree;
    m_pFaceFree = face->next;
    --m_cFaceFree;
    std::memset(static_cast<void *>(face), 0, sizeof(*face));
    face->v[0] = a;
    face->v[1] = b;
    face->v[2] = c;
    face->plane = PlaneFromThreeVertices(a->pos, b->pos, c->pos);
    face->iOut = -1;
    PushBack<SHullFace, &SHullFace::prev, &SHullFace::next>(m_listFace, face);
    return face;
}

void CHullBuilder::UnlinkFace(SHullFace *face)
{
    if (m_pIter == face)
        m_pIter = face->next;
    Unlink<SHullFace, &SHullFace::prev, &SHullFace::next>(m_listFace, face);
    face->next = m_pFaceFree;
    m_pFaceFree = face;
    ++m_cFaceFree;
}

SHullFace *CHullBuilder::PFaceOutside(const SHullPoint *p) const
{
    // Any distance outside keeps a point: one within the tolerance of two
    // faces meeting at a sharp edge can still lie far beyond that edge, and
    // a later face there must see it. Only an eye needs the tolerance.
    for (SHullFace *face = m_listFace.head; face; face = face->next) {
        if (Distance(face, p) > 0.0f)
            return face;
    }
    return nullptr;
}

void CHullBuilder::AssignOrDiscard(SHullPoint *p)
{
    SHullFace *face = PFaceOutside(p);
    if (face)
        AddConflict(face, p);
    else
        Discard(p);
}

bool CHullBuilder::FInitialTetrahedron()
{
    if (!m_listRemaining.head)
        return false;
    SHullPoint *pMin = m_listRemaining.head, *pMax = m_listRemaining.head;
    for (SHullPoint *p = m_listRemaining.head; p; p = p->next) {
        if (p->pos.x < pMin->pos.x)
            pMin = p;
        if (p->pos.x > pMax->pos.x)
            pMax = p;
    }
    if (!(pMax->pos.x - pMin->pos.x >= m_tol) || pMin == pMax)
        return false;
    MoveToHull(pMin);
    MoveToHull(pMax);

    SVec4 plane;
    if (!FPlaneFromTriangle(plane, pMin->pos, pMax->pos, pMin->pos + g_vecZAxis) &&
        !FPlaneFromTriangle(plane, pMin->pos, pMax->pos, pMin->pos + g_vecYAxis))
        return false;

    // The point farthest (either side) from a plane, beyond the tolerance.
    auto pFarthest = [this](const SVec4 &pl) {
        SHullPoint *pBest = nullptr;
        float best = m_tol;
        for (SHullPoint *p = m_listRemaining.head; p; p = p->next) {
            float d = Dot3(pl, p->pos) - pl.w;
            d = d < 0.0f ? -d : d;
            if (d > best) {
                best = d;
                pBest = p;
            }
        }
        return pBest;
    };
    SHullPoint *pThird = pFarthest(plane);
    if (!pThird)
        return false;
    MoveToHull(pThird);
    SHullPoint *a = pMin, *b = pMax, *c = pThird;
    const SVec4 base = PlaneFromThreeVertices(a->pos, b->pos, c->pos);
    SHullPoint *d = pFarthest(base);
    if (!d)
        return false;
    MoveToHull(d);
    // The fourth point lies behind the base face.
    if (Dot3(base, d->pos) - base.w > 0.0f) {
        SHullPoint *t = b;
        b = c;
        c = t;
    }
    SHullFace *f0 = PFaceNew(a, b, c);
    SHullFace *f1 = PFaceNew(b, a, d);
    SHullFace *f2 = PFaceNew(c, b, d);
    SHullFace *f3 = PFaceNew(a, c, d);
    f0->adj[0] = f1, f0->adj[1] = f2, f0->adj[2] = f3;
    f1->adj[0] = f0, f1->adj[1] = f3, f1->adj[2] = f2;
    f2->adj[0] = f0, f2->adj[1] = f1, f2->adj[2] = f3;
    f3->adj[0] = f0, f3->adj[1] = f2, f3->adj[2] = f1;

    for (SHullPoint *p = m_listRemaining.head; p;) {
        SHullPoint *pNext = p->next;
        AssignOrDiscard(p);
        p = pNext;
    }
    return true;
}

void CHullBuilder::ClearVisible()
{
    for (int i = 0; i < m_cVisible; ++i)
        m_apVisible[i]->fVisible = 0;
    m_cVisible = 0;
}

bool CHullBuilder::FWalkHorizon(SHullFace *start, SHullPoint *eye, float flVisible)
{
    m_cHorizon = 0;
    m_cVisible = 0;
    int cFrame = 0;
    start->fVisible = 1;
    m_apVisible[m_cVisible++] = start;
    m_aFrame[cFrame++] = {start, 0, 3};
    while (cFrame > 0) {
        SWalkFrame &frame = m_aFrame[cFrame - 1];
        if (frame.cLeft == 0) {
            --cFrame;
            continue;
        }
        SHullFace *face = frame.face;
        const int iSlot = frame.iSlot;
        frame.iSlot = (frame.iSlot + 1) % 3;
        --frame.cLeft;
        SHullFace *beyond = face->adj[iSlot];
        if (beyond->fVisible)
            continue;
        SHullPoint *a = face->v[iSlot], *b = face->v[(iSlot + 1) % 3];
        int iSlotBeyond = -1;
        for (int t = 0; t < 3; ++t) {
            if (beyond->v[t] == b && beyond->v[(t + 1) % 3] == a)
                iSlotBeyond = t;
        }
        if (iSlotBeyond < 0 || cFrame >= m_cFaceMax || m_cHorizon >= m_cFaceMax)
            return false;
        if (Distance(beyond, eye) > flVisible) {
            beyond->fVisible = 1;
            m_apVisible[m_cVisible++] = beyond;
            m_aFrame[cFrame++] = {beyond, (iSlotBeyond + 1) % 3, 2};
        } else {
            m_aHorizon[m_cHorizon++] = {a, b, beyond, iSlotBeyond};
        }
    }

    // The new faces need the horizon to be one simple loop.
    if (m_cHorizon < 3)
        return false;
    ++m_iStamp;
    for (int k = 0; k < m_cHorizon; ++k) {
        const SHorizonEdge &e = m_aHorizon[k];
        if (e.b != m_aHorizon[(k + 1) % m_cHorizon].a || e.a->iStamp == m_iStamp)
            return false;
        e.a->iStamp = m_iStamp;
    }
    return true;
}

bool CHullBuilder::FNewFacesSound(const SHullPoint *eye) const
{
    for (int k = 0; k < m_cHorizon; ++k) {
        const SVec4 e1 = m_aHorizon[k].b->pos - m_aHorizon[k].a->pos;
        const SVec4 e2 = eye->pos - m_aHorizon[k].a->pos;
        if (!(LengthSq(Cross(e1, e2)) > s_flFaceSinMinSq * LengthSq(e1) * LengthSq(e2)))
            return false;
    }
    return true;
}

bool CHullBuilder::FExpand(SHullFace *face)
{
    SHullPoint *eye = nullptr;
    float best = m_tol;
    for (SHullPoint *p = m_listRemaining.head; p; p = p->next) {
        const float d = Distance(face, p);
        if (d > best) {
            best = d;
            eye = p;
        }
    }
    if (!eye)
        return false;
    MoveToHull(eye);

    // Every face the eye is not below goes, those it lies on included: a
    // neighbour it is above by no more than the tolerance would leave a
    // slightly concave edge, and the sliver face built against it can tilt
    // far enough to leave that neighbour's far corner well outside; one it
    // lies on would give a degenerate new face. Should rounding make that
    // region no disk, retry with stricter thresholds; failing all, drop the
    // eye and keep the hull as it is.
    bool fLoop = false;
    for (const float flVisible : {-m_tolRound, 0.0f, m_tol}) {
        fLoop = FWalkHorizon(face, eye, flVisible) && m_cHorizon <= m_cVisible + m_cFaceFree &&
                FNewFacesSound(eye);
        if (fLoop)
            break;
        ClearVisible();
    }
    if (!fLoop) {
        Unlink<SHullPoint, &SHullPoint::prev, &SHullPoint::next>(m_listHull, eye);
        PushBack<SHullPoint, &SHullPoint::prev, &SHullPoint::next>(m_listDiscarded, eye);
        return true;
    }

    // Points outside the visible faces wait for the new faces.
    SList<SHullPoint> listPending;
    for (int i = 0; i < m_cVisible; ++i) {
        SHullFace *f = m_apVisible[i];
        while (f->conflictHead) {
            SHullPoint *p = f->conflictHead;
            RemoveFromConflicts(p);
            PushBack<SHullPoint, &SHullPoint::cprev, &SHullPoint::cnext>(listPending, p);
        }
        UnlinkFace(f);
    }

    SHullFace *pFirst = nullptr, *pPrev = nullptr;
    for (int k = 0; k < m_cHorizon; ++k) {
        const SHorizonEdge &e = m_aHorizon[k];
        SHullFace *f = PFaceNew(e.a, e.b, eye);
        f->adj[0] = e.beyond;
        e.beyond->adj[e.iSlotBeyond] = f;
        if (pPrev) {
            f->adj[2] = pPrev;
            pPrev->adj[1] = f;
        } else {
            pFirst = f;
        }
        pPrev = f;
    }
    pPrev->adj[1] = pFirst;
    pFirst->adj[2] = pPrev;
    // The walk had passed the end of the list: carry on with the new faces.
    if (!m_pIter)
        m_pIter = pFirst;

    while (listPending.head) {
        SHullPoint *p = listPending.head;
        Unlink<SHullPoint, &SHullPoint::cprev, &SHullPoint::cnext>(listPending, p);
        AssignOrDiscard(p);
    }
    return true;
}

bool CHullBuilder::FBuild()
{
    if (!FInitialTetrahedron())
        return false;
    m_pIter = m_listFace.head;
    while (m_pIter) {
        SHullFace *face = m_pIter;
        // A face that grew the hull was unlinked, which moved the walk on;
        // one that dropped its eye is looked at again.
        if (!FExpand(face))
            m_pIter = face->next;
    }
    return true;
}

void CHullBuilder::Write(SConvexHull &hull)
{
    int cFace = 0;
    for (SHullFace *face = m_listFace.head; face; face = face->next) {
        face->iOut = cFace++;
        for (SHullPoint *v : face->v)
            v->iOut = 0;
    }
    // Only vertices that some face uses: rounding can leave a former vertex inside.
    int cVert = 0;
    for (SHullPoint *p = m_listHull.head; p; p = p->next) {
        if (p->iOut < 0)
            continue;
        p->iOut = cVert++;
        hull.aVerts.Append(p->pos);
        hull.aSourceIndex.Append(p->iSrc);
    }
    for (SHullFace *face = m_listFace.head; face; face = face->next) {
        SConvexHull::SEdge *pEdge = hull.aEdges.end();
        hull.aEdges.Append({face->v[0]->iOut, -1});
        hull.aEdges.Append({face->v[1]->iOut, face->adj[0]->iOut});
        hull.aEdges.Append({face->v[2]->iOut, face->adj[1]->iOut});
        hull.aEdges.Append({face->v[0]->iOut, face->adj[2]->iOut});
        hull.aFaces.Append({face->plane, 4, pEdge});
    }
}

} // namespace

SVec4 PlaneFromThreeVertices(const SVec4 &a, const SVec4 &b, const SVec4 &c)
{
    const SVec4 n = Normalize(Cross(b - a, c - a));
    return WithW(n, (Dot3(n, a) + Dot3(n, b) + Dot3(n, c)) * s_flOneThird);
}

SConvexHull::SConvexHull() : tolerance(g_vecZero) {}

bool SConvexHull::Build(int count, const SVec4 *aPoint, const SVec4 &tol)
{
    tolerance = VecSplat(tol.x);
    aVerts.m_c = 0;
    aFaces.m_c = 0;
    aEdges.m_c = 0;
    aSourceIndex.m_c = 0;
    constexpr int s_cPointMin = 4;
    if (count < s_cPointMin)
        return false;

    // Reserved up front, in the arrays' own frame: the build never grows them.
    aVerts.Reserve(count);
    aFaces.Reserve(2 * count);
    aEdges.Reserve(8 * count);
    aSourceIndex.Reserve(count);
    if (aVerts.m_cAlloc < count || aFaces.m_cAlloc < 2 * count || aEdges.m_cAlloc < 8 * count ||
        aSourceIndex.m_cAlloc < count)
        return false;

    CAllocStackFrame frame;
    CAllocStack *pstack = frame.PStack();
    bool fOk;
    {
        CHullBuilder builder(tol.x, count, aPoint, pstack);
        fOk = builder.FBuild();
        if (fOk)
            builder.Write(*this);
    }
    return fOk;
}
