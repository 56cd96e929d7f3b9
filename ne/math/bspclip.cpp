#include "ne/math/bspclip.h"

#include "ne/core/scratchary.h"
#include "ne/math/bsptree.h"

#include <cstring>

namespace {

void AppendList(SClipPolygon *&plist, SClipPolygon *plistTail)
{
    SClipPolygon **pp = &plist;
    while (*pp)
        pp = &(*pp)->ppolyNext;
    *pp = plistTail;
}

void Push(SClipPolygon *&plist, SClipPolygon *ppoly)
{
    ppoly->ppolyNext = plist;
    plist = ppoly;
}

// The point where edge a->b meets the plane, all four lanes interpolated.
SVec4 Crossing(const SVec4 &a, const SVec4 &b, float da, float db)
{
    const float s = da * RecipEst(da - db);
    return a + (b - a) * s;
}

} // namespace

int32_t SharedVertexFeature(const SClipVertex &a, const SClipVertex &b)
{
    if (a.iPlane == b.iPlane || a.iPlane == b.iFeature)
        return a.iPlane;
    if (a.iFeature == b.iPlane || a.iFeature == b.iFeature)
        return a.iFeature;
    return -1;
}

SClipPolygon *CBspPolygonClipper::PNewPolygon(int cVert)
{
    const uint64_t cb = sizeof(SClipPolygon) + uint64_t(cVert) * sizeof(SClipVertex);
    auto *ppoly = static_cast<SClipPolygon *>(PvScratchAlloc(cb));
    std::memset(static_cast<void *>(ppoly), 0, cb);
    ppoly->cVert = cVert;
    SClipVertex *avert = ppoly->AVert();
    for (int i = 0; i < cVert; ++i) {
        avert[i].iPlane = -1;
        avert[i].iFeature = -1;
        avert[i].id = -1;
    }
    return ppoly;
}

void CBspPolygonClipper::SplitPolygon(SClipPolygon *ppoly, int iPlane, SClipPolygon *&plistFront,
                                      SClipPolygon *&plistBack)
{
    const SVec4 &plane = m_ptree->aplane[iPlane];
    const int cVert = ppoly->cVert;
    const SClipVertex *avert = ppoly->AVert();

    // Distances on the C++ stack for the usual small polygons, else in the caller's frame.
    constexpr int kcVertLocal = 64;
    float adLocal[kcVertLocal];
    float *ad = cVert <= kcVertLocal ? adLocal
                                     : static_cast<float *>(PvScratchAlloc(sizeof(float) * uint64_t(cVert)));
    if (!ad)
        return;
    for (int i = 0; i < cVert; ++i)
        ad[i] = Dot3(plane, avert[i].pos) - plane.w;

    SClipVertex vertBf = {}, vertFb = {};
    int iBf = -1, iFb = -1;
    for (int iCur = 0, iPrev = cVert - 1; iCur < cVert; iPrev = iCur++) {
        const float dp = ad[iPrev];
        const float dc = ad[iCur];
        if (dp < 0.0f && dc >= 0.0f) {
            vertBf.pos = Crossing(avert[iPrev].pos, avert[iCur].pos, dp, dc);
            vertBf.iFeature = SharedVertexFeature(avert[iPrev], avert[iCur]);
            iBf = iCur;
        } else if (dp >= 0.0f && dc < 0.0f) {
            vertFb.pos = Crossing(avert[iPrev].pos, avert[iCur].pos, dp, dc);
            vertFb.iFeature = SharedVertexFeature(avert[iPrev], avert[iCur]);
            iFb = iCur;
        }
    }
    if (iBf < 0 || iFb < 0) {
        Push(ad[cVert - 1] < 0.0f ? plistBack : plistFront, ppoly);
        return;
    }

    vertBf.iPlane = iPlane;
    vertFb.iPlane = iPlane;
    vertBf.id = m_idNext++;
    vertFb.id = m_idNext++;

    // The front run is iBf up to (not including) iFb, cyclically.
    const int cFrontRun = (iFb - iBf + cVert) % cVert;
    SClipPolygon *ppolyFront = PNewPolygon(cFrontRun + 2);
    SClipPolygon *ppolyBack = PNewPolygon(cVert - cFrontRun + 2);
    SClipVertex *avertFront = ppolyFront->AVert();
    for (int k = 0; k < cFrontRun; ++k)
        avertFront[k] = avert[(iBf + k) % cVert];
    avertFront[cFrontRun] = vertFb;
    avertFront[cFrontRun + 1] = vertBf;

    SClipVertex *avertBack = ppolyBack->AVert();
    int cBack = 0;
    for (int i = 0; i < cVert; ++i) {
        if (i == iBf) {
            avertBack[cBack++] = vertBf;
            avertBack[cBack++] = vertFb;
        }
        const bool fInFrontRun = (i - iBf + cVert) % cVert < cFrontRun;
        if (!fInFrontRun)
            avertBack[cBack++] = avert[i];
    }
    Push(plistBack, ppolyBack);
    Push(plistFront, ppolyFront);
}

void CBspPolygonClipper::ClipNode(int iNode, SClipPolygon *plistIn, SClipPolygon *&plistOut)
{
    const SPhysBspNode &node = m_ptree->anode[iNode];
    SClipPolygon *plistFront = nullptr;
    SClipPolygon *plistBack = nullptr;
    while (plistIn) {
        SClipPolygon *ppoly = plistIn;
        plistIn = ppoly->ppolyNext;
        ppoly->ppolyNext = nullptr;
        SplitPolygon(ppoly, node.iPlane, plistFront, plistBack);
    }
    if (plistBack) {
        if (node.iBack >= 0)
            ClipNode(node.iBack, plistBack, plistOut);
        else
            AppendList(plistOut, plistBack);
    }
    if (plistFront && node.iFront >= 0)
        ClipNode(node.iFront, plistFront, plistOut);
}

void CBspPolygonClipper::Clip(SClipPolygon *plistIn, SClipPolygon *&plistOut)
{
    if (m_ptree->iRoot < 0)
        return;
    ClipNode(m_ptree->iRoot, plistIn, plistOut);
}

namespace {

// One use of a vertex id by a fragment.
struct SIdUse
{
    int32_t iFragment;
    int32_t iVert;
};

struct SIdEntry
{
    int32_t cUse;
    SIdUse aUse[2];
};

struct SMergeState
{
    SClipPolygon **appoly; // fragments by number
    int32_t *aiUseBase;    // per fragment, its first slot in aiWalkPos
    int32_t *aiWalkPos;    // per use, its place on the path, -1 when not on it
    uint8_t *afEmitted;    // per fragment
    SIdEntry *aentry;      // per id
    int32_t cId;
    SIdUse *apath; // the walk's path
    int32_t cPath;

    int32_t &WalkPos(const SIdUse &use) { return aiWalkPos[aiUseBase[use.iFragment] + use.iVert]; }
    int32_t IdOf(const SIdUse &use) const { return appoly[use.iFragment]->AVert()[use.iVert].id; }
    // The entry of a shared id (used by exactly two fragments), else null.
    const SIdEntry *PShared(int32_t id) const
    {
        return id >= 0 && id < cId && aentry[id].cUse == 2 ? &aentry[id] : nullptr;
    }
    void PushUse(const SIdUse &use)
    {
        WalkPos(use) = cPath;
        apath[cPath++] = use;
    }
};

} // namespace

void CBspPolygonClipper::MergeOutlines(SClipPolygon *plistFragment, SClipPolygon *&plistOutline)
{
    int cFragment = 0;
    int cUse = 0;
    for (SClipPolygon *ppoly = plistFragment; ppoly; ppoly = ppoly->ppolyNext) {
        ++cFragment;
        cUse += ppoly->cVert;
    }
    if (cFragment == 0)
        return;

    SMergeState st = {};
    st.cId = m_idNext;
    st.appoly = static_cast<SClipPolygon **>(PvScratchAlloc(sizeof(SClipPolygon *) * uint64_t(cFragment)));
    st.aiUseBase = static_cast<int32_t *>(PvScratchAlloc(sizeof(int32_t) * uint64_t(cFragment)));
    st.afEmitted = static_cast<uint8_t *>(PvScratchAlloc(uint64_t(cFragment)));
    st.aiWalkPos = static_cast<int32_t *>(PvScratchAlloc(sizeof(int32_t) * uint64_t(cUse)));
    st.apath = static_cast<SIdUse *>(PvScratchAlloc(sizeof(SIdUse) * uint64_t(cUse)));
    st.aentry = static_cast<SIdEntry *>(PvScratchAlloc(sizeof(SIdEntry) * uint64_t(st.cId > 0 ? st.cId : 1)));
    if (!st.appoly || !st.aiUseBase || !st.afEmitted || !st.aiWalkPos || !st.apath || !st.aentry)
        return;
    std::memset(st.afEmitted, 0, uint64_t(cFragment));
    std::memset(st.aiWalkPos, 0xff, sizeof(int32_t) * uint64_t(cUse));
    std::memset(static_cast<void *>(st.aentry), 0, sizeof(SIdEntry) * uint64_t(st.cId > 0 ? st.cId : 1));

    // Every use of every id, with the fragment's number in list order.
    int iFragment = 0, iUseBase = 0;
    for (SClipPolygon *ppoly = plistFragment; ppoly; ppoly = ppoly->ppolyNext, ++iFragment) {
        st.appoly[iFragment] = ppoly;
        st.aiUseBase[iFragment] = iUseBase;
        iUseBase += ppoly->cVert;
        for (int iVert = 0; iVert < ppoly->cVert; ++iVert) {
            const int32_t id = ppoly->AVert()[iVert].id;
            if (id < 0 || id >= st.cId)
                continue;
            SIdEntry &entry = st.aentry[id];
            if (entry.cUse < 2)
                entry.aUse[entry.cUse] = {iFragment, iVert};
            ++entry.cUse;
        }
    }

    for (int32_t idStart = 0; idStart < st.cId; ++idStart) {
        const SIdEntry &entryStart = st.aentry[idStart];
        if (entryStart.cUse != 1 || st.afEmitted[entryStart.aUse[0].iFragment])
            continue;
        st.cPath = 0;
        st.PushUse(entryStart.aUse[0]);
        while (st.cPath > 0) {
            // Step from the top of the path; a shared vertex leads into the other fragment.
            const SIdUse pos = st.apath[st.cPath - 1];
            const SClipPolygon *ppoly = st.appoly[pos.iFragment];
            SIdUse useStop = {-1, -1};
            const SIdUse useNext = {pos.iFragment, (pos.iVert + 1) % ppoly->cVert};
            if (st.WalkPos(useNext) >= 0) {
                useStop = useNext;
            } else {
                st.PushUse(useNext);
                if (const SIdEntry *pentry = st.PShared(st.IdOf(useNext))) {
                    const SIdUse &useOther =
                        pentry->aUse[0].iFragment == useNext.iFragment ? pentry->aUse[1] : pentry->aUse[0];
                    if (!st.afEmitted[useOther.iFragment] && useOther.iFragment != useNext.iFragment) {
                        if (st.WalkPos(useOther) >= 0)
                            useStop = useOther;
                        else
                            st.PushUse(useOther);
                    }
                }
            }
            if (useStop.iFragment < 0)
                continue;

            // The path from the use reached again to its end is one closed outline.
            const int iFirst = st.WalkPos(useStop);
            int cVertOut = 0;
            int32_t idPrev = -2;
            for (int i = iFirst; i < st.cPath; ++i) {
                const int32_t id = st.IdOf(st.apath[i]);
                if (id != idPrev || id < 0)
                    ++cVertOut;
                idPrev = id;
            }
            SClipPolygon *ppolyOut = PNewPolygon(cVertOut);
            int iOut = 0;
            idPrev = -2;
            for (int i = iFirst; i < st.cPath; ++i) {
                const SIdUse &use = st.apath[i];
                const SClipVertex &vert = st.appoly[use.iFragment]->AVert()[use.iVert];
                st.afEmitted[use.iFragment] = 1;
                if (vert.id == idPrev && vert.id >= 0)
                    continue;
                idPrev = vert.id;
                ppolyOut->AVert()[iOut].pos = vert.pos;
                ppolyOut->AVert()[iOut].iFeature = vert.iFeature;
                ++iOut;
            }
            Push(plistOutline, ppolyOut);

            // Unwind to the first use whose fragment is now emitted.
            int iCut = 0;
            while (iCut < st.cPath && !st.afEmitted[st.apath[iCut].iFragment])
                ++iCut;
            for (int i = iCut; i < st.cPath; ++i)
                st.WalkPos(st.apath[i]) = -1;
            st.cPath = iCut;
        }
    }
}
