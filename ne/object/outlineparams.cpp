#include "ne/object/outlineparams.h"

#include "ne/object/so.h"

extern const uint32_t g_cbCOutlineParams = sizeof(COutlineParams);

namespace {

constexpr uint32_t krgbaWhite = 0xffffffffu;

void SetSingleKey(CAry<SOutlineKey> *parykey, float g)
{
    parykey->Free();
    parykey->Append(SOutlineKey{0.0f, g});
}

} // namespace

SOutlineBlock::SOutlineBlock()
{
    Reset();
}

SOutlineBlock::~SOutlineBlock()
{
    if (m_psoOwner)
        m_psoOwner->RetractOutline(this);
}

void SOutlineBlock::Reset()
{
    m_rgbaColor = krgbaWhite;
    m_vecHeightRange = {-0.025f, 0.65f, 0.65f, 0.65f};
    m_vecLightFacingRange = {0.0f, 0.7f, 0.7f, 0.7f};
    m_dxInflateOuter = 0.0f;
    m_uOuterWidthRatio = 0.6f;
    m_uOuterBrightnessRatio = 1.0f;
    m_rgbaOuter = krgbaWhite;
    m_vecInternalA = {0.25f, 0.4f, 0.5f, 1.0f};
    m_vecInternalB = {0.5f, 1.5f, 0.5f, 0.075f};
    m_rgbaOverlay = krgbaWhite;
    m_vecOverlayHeightRange = {0.0f, 1.0f, 1.0f, 1.0f};
    m_fLockDependent = 0;
    m_agInternal[0] = 1.0f;
    m_agInternal[1] = 2.0f;
    m_agInternal[2] = 0.5f;
    m_fOverlayChecksDepth = 1;
    m_fOverlayDrawsThroughCharacters = 1;
    m_nPriority = 0;
    SetSingleKey(&m_arykeyBrightness, 3.0f);
    SetSingleKey(&m_arykeyWidth, 0.8f);
    SetSingleKey(&m_arykeyOverlayStrength, 0.0f);
}
