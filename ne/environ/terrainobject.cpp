#include "ne/environ/terrain.h"

#include "ne/camera/view.h"
#include "ne/gfx/gpudevice.h"
#include "ne/render/drawlist.h"
#include "ne/math/scalar.h"
#include "ne/render/texformat.h"

namespace {

constexpr uint64_t khashPatchIndexProgram = 0xb30c29fba4e9e272ull;
constexpr uint64_t khashPatchDrawArgsProgram = 0x21f4784d78db20d5ull;
constexpr uint64_t khashClassifyProgram = 0xa4c3b6c8fe917d20ull;
constexpr uint32_t kcPatchDraw = 256;
constexpr uint32_t kcIndexPatch = 24576; // a full 64 x 64-cell grid
constexpr uint32_t kcbPatchDrawArgs = 32;
constexpr uint32_t kcMaterialTable = 64;
constexpr uint32_t kcbMaterialRecord = 340;
constexpr uint32_t kreqPatchBuffer = kreqGpuBufUav | kreqGpuBufStaged;

} // namespace

CTerrain::CTerrain()
{
    SetPuddleColor(m_hsvPuddleColor);
    m_aryPatch.reserve(1024);
    InitHashRef(&m_refPatchIndex, khashPatchIndexProgram);
    InitHashRef(&m_refPatchDrawArgs, khashPatchDrawArgsProgram);
    InitHashRef(&m_refClassify, khashClassifyProgram);
    ResolveTechniqueRef(&m_refPatchIndex);
    ResolveTechniqueRef(&m_refPatchDrawArgs);
    ResolveTechniqueRef(&m_refClassify);
    InitClipmapLevels();
    m_bufPatchIndex.CreateTyped(MakeTexFormat(kTexLayoutR16, kTexClassUint), kcPatchDraw * kcIndexPatch,
                                kreqPatchBuffer);
    m_bufPatchDrawArgs.Create(kcbPatchDrawArgs, kcPatchDraw, kreqPatchBuffer);
    m_bufPatchIndexCount.CreateTyped(MakeTexFormat(kTexLayoutR32, kTexClassUint), kcPatchDraw, kreqPatchBuffer);
    m_bufMaterialTable.Create(kcbMaterialRecord, kcMaterialTable, kreqGpuBufStaged);
}

CTerrain::~CTerrain()
{
    if (m_preq || g_pterrain == this)
        Deactivate();
    ReleaseTechniqueRef(&m_refPatchIndex);
    ReleaseTechniqueRef(&m_refPatchDrawArgs);
    ReleaseTechniqueRef(&m_refClassify);
    m_bufMaterialTable.Release();
    m_bufPatchIndexCount.Release();
    m_bufPatchDrawArgs.Release();
    m_bufPatchIndex.Release();
    FreeClipmapViews();
    m_mesh.Release();
    if (m_bufQuad.m_idBuffer >= 0)
        g_device.ReleaseBufferById(m_bufQuad.m_idBuffer);
}

QM_DEFINE_OBJECT_FACTORY(CTerrain)

void CTerrain::RefreshWorldState()
{
    CLo::RefreshWorldState();
    Activate();
}

void CTerrain::Despawn()
{
    Deactivate();
    CLo::Despawn();
}

void CTerrain::SetPuddleColor(const SVec4 &hsv)
{
    m_hsvPuddleColor = hsv;
    SVec4 rgb;
    HsvToRgb(rgb, hsv);
    m_rgbPuddleLinear = {SrgbToLinear(rgb.x), SrgbToLinear(rgb.y), SrgbToLinear(rgb.z), 0.0f};
}

void CTerrain::BuildDrawGeometry()
{
    m_mesh.Build();
    if (m_bufQuad.m_idBuffer >= 0)
        return;
    static const float s_aflQuad[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    m_bufQuad.CreateVertexBuffer(s_aflQuad, MakeTexFormat(kTexLayoutR32G32, kTexClassFloat), 8, 4);
}

void CTerrain::CreateClipmapViews()
{
    FreeClipmapViews();
    for (int i = 0; i < kcClipmapView; ++i) {
        m_apviewClipmap[m_cViewClipmap++] = new CView;
        m_apdlClipmap[m_cDrawListClipmap++] = new CDrawList;
    }
}

void CTerrain::FreeClipmapViews()
{
    for (int32_t i = 0; i < m_cViewClipmap; ++i) {
        delete m_apviewClipmap[i];
        m_apviewClipmap[i] = nullptr;
    }
    for (int32_t i = 0; i < m_cDrawListClipmap; ++i) {
        delete m_apdlClipmap[i];
        m_apdlClipmap[i] = nullptr;
    }
    m_cViewClipmap = 0;
    m_cDrawListClipmap = 0;
}
