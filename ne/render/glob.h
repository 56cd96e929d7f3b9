#pragma once

#include <cstdint>

class CGpuBuffer;
struct SShader;

// One vertex stream of a glob's geometry as the pack lays it out.
struct SVertexStreamDesc
{
    const void *m_pv = nullptr;
    uint32_t m_cbStride = 0;
    uint32_t m_cElement = 0;
    uint32_t m_format = 0;
};

// Usage flags the glob geometry buffers are created with.
constexpr uint32_t kgrfGlobVertex = 0x402;
constexpr uint32_t kgrfGlobVertexSkinned = 0x2002;
constexpr uint32_t kgrfGlobIndex = 0x4002;

// The kind bits of the flag word.
constexpr int kshiftGlobKind = 18;
constexpr uint32_t kmaskGlobKind = 0x3Fu << kshiftGlobKind;

// A reference count at or above this marks geometry the glob keeps for good.
constexpr int64_t kcGlobGeometryPermanent = 256;

// One drawable piece of a model, shared by every instance of the definitions that name it. Its
// GPU buffers exist while some definition that uses it is active. Main thread.
struct SGlob
{
    uint64_t m_nameid = ~0ull;
    uint64_t m_nameidSecond = ~0ull;
    const SShader *m_pshader = nullptr;
    uint32_t m_grfCount = 0; // low 24 bits index count; a non-zero top byte keeps it always hidden
    uint32_t m_grf = 1u | kmaskGlobKind; // pass bits 0-17, kind in bits 18-23
    float m_aflMin[3] = {};
    float m_aflMax[3] = {};
    float m_aflPivot[3] = {};
    float m_flScale = 1.0f;
    uint16_t m_iGroup = 0;
    uint8_t m_bFadeIn = 0;
    uint8_t m_bFadeOut = 254;
    int64_t m_cGeometryRef = 0;
    const void *m_pvIndex = nullptr;
    const SVertexStreamDesc *m_astream = nullptr;
    CGpuBuffer *m_apbufVertex = nullptr; // one handle per stream, in the pack's memory
    int32_t m_cStream = 0;
    CGpuBuffer *m_pbufIndex = nullptr; // the index buffer handle, in the pack's memory
    int32_t m_cIndexBuffer = 0;
    uint8_t m_iStreamSkinned = 0;     // first skinned stream
    uint8_t m_iStreamSkinnedLast = 0; // skinnable while first < this

    // The empty glob: Clear, then kind 0.
    SGlob();
    // What draws nothing: no material, pass bit 0 only, kind 63.
    void Clear();

    uint32_t Kind() const { return (m_grf & kmaskGlobKind) >> kshiftGlobKind; }

    // The first reference creates the buffers, the last releases them; permanent geometry is
    // neither counted nor released.
    static void AddGeometryRef(SGlob *pglob);
    static void ReleaseGeometryRef(SGlob *pglob);
    static void CreateGeometry(SGlob *pglob);
    static void ReleaseGeometry(SGlob *pglob);

    // The stream whose own buffer holds stream j, and j's byte offset within it: streams whose
    // data lies inside an earlier stream's block share its buffer. -1 for a stream out of range.
    static int32_t IStreamBuffer(const SGlob *pglob, int32_t j, uint32_t *pib);
};
