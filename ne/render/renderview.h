#pragma once

#include "ne/math/vec.h"
#include "ne/render/drawlist.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

class CJobDependency;
class CView;
struct SOcclusionGrid;

// Four planes side by side: the x, y and z of their normals and their distances. A box is
// inside a plane when its farthest corner along the normal reaches the distance.
struct SFrustumPlanes4
{
    SVec4 vx, vy, vz, vd;
};

// The per-view render record: its culling planes and the draw items its jobs handed in.
class CRenderView
{
public:
    static constexpr int s_cPlaneGroupMax = 8;

    // Appends a flushed draw list's visible parts as one packet; any thread.
    void AddPacket(const SVisiblePartItem *aitem, int citem);
    // Links a packet of the frame's item pool at the tail; any thread.
    void LinkPacket(SDrawPacket *ppacket);

    // A record's frame, main thread: prepared, rendered at a stage, finished after submission;
    // the per-record finish when the next frame's views begin drops its packets.
    void Prepare();
    void RunStage(int stage);
    void Finish();
    void FinishFrame();

    SFrustumPlanes4 m_aplanes4[s_cPlaneGroupMax] = {};
    int32_t m_cPlanes4 = 0;
    int32_t m_passSlot = 0;     // pass slot of the view kinds that submit for their own slot
    uint64_t *m_akey = nullptr; // the sorted keys of the frame's items, per pass kind in ranges

    CView *m_pview = nullptr; // the view the record draws; not owned
    int32_t m_viewKind = 0;   // 0 the main view
    int32_t m_cPrepare = 0;   // preparations this frame
    int32_t m_stageLast = -1; // the stage it was rendered at this frame; -1 none
    int32_t m_cFinish = 0;    // finishes this frame
    int32_t m_cPassesRecorded = 0;

    std::mutex m_mutexPacket; // guards m_apacket and the packet list
    std::vector<std::vector<SVisiblePartItem>> m_apacket;
    SDrawPacket *m_ppacketFirst = nullptr; // in the order the draw lists flushed
    SDrawPacket *m_ppacketLast = nullptr;
};

// The render stage a collected record runs at, by its view kind: the main view's 3, the
// kinds that render for another view (captures, shadow views) 2.
int RenderStageOfViewKind(int32_t viewKind);
// Records the record's passes on the frame's command lists.
void RecordViewPasses(CRenderView *prview);

// The record that all culling jobs of one view share. Written before the jobs start; the only
// shared write while they run is the atomic cursor.
struct SViewJobData
{
    static constexpr int s_cDependencyMax = 5;

    SVec4 vCamera;
    const SOcclusionGrid *pgrid; // null: no occlusion test
    CJobDependency *apdep[s_cDependencyMax];
    int32_t cDep;
    CRenderView *pview;
    float lodFloor;        // LOD distance floor H
    SVec4 avLodWeights[2]; // the second for instances that ask for it
    float sizeMin;         // smallest squared diagonal of a visible box
    float screenFactor;    // <= 0 switches the screen-size test off
    uint8_t bSkip;         // instances with the skip flag are left out
    uint8_t bAdmit;        // instances with the admit-only flag are processed
    int32_t viewKind;
    std::atomic<int32_t> iNext; // work cursor
};
