#pragma once

#include "ne/math/xform.h"
#include "ne/object/lo.h"
#include "ne/world/handleslot.h"

#include <cstdint>
#include <vector>

// The display's shape until a display reports one.
constexpr float kflAspectDisplayDefault = 16.0f / 9.0f;

namespace qv {
struct SQvStreamlineConstants;
}

class CCm;
class CCmFixed;
class CCmFollow;
class CCmManual;
class CView;

constexpr int32_t kcidView = 284;
constexpr int32_t kcidViewImposter = 285;
constexpr int32_t kcidViewShadowMap = 286;
constexpr int32_t kcidViewVisibility = 287;
constexpr int32_t kcidViewSplitScreen = 288;

// A view's entry in one of the world's frame-stage lists: list 8 runs its focus update, list 12
// its detail scales (and a split-screen view's reset clearing).
class CViewListener final : public CHandleSlot
{
public:
    using PfnRun = void (*)(CView *pview);
    CViewListener(CView *pview, int32_t iList, PfnRun pfn) : CHandleSlot(iList), m_pview(pview), m_pfn(pfn) {}
    void Run() override { m_pfn(m_pview); }
    CBasic *POwner() override;

    CView *m_pview;
    PfnRun m_pfn;
};

// Tunables of the views.
struct SViewTunables
{
    bool m_fFovLodCompensation = true; // scale detail by the field of view
    float m_rZoom = 3.6f;              // CView::ZoomFactor's k
    float m_rProjectionScaleFar = 0.6f;
    float m_rFocusRadiusLevel = 0.05f;   // focus radius per unit of depth and scale, looking level
    float m_rFocusRadiusVertical = 0.1f; // ... looking straight up or down
    bool m_fFocusOff = false;            // the focus effect is switched off
};
extern SViewTunables g_viewtunables;

// A view of the world: the camera's world and render matrices, the reversed-depth projection,
// the frustum planes and last frame's history for temporal reprojection. It answers projection,
// depth and visibility questions. Angles are radians; view space is x forward, y left, z up;
// screen coordinates run from -1 to 1 with y up; depth is reversed (near 1, far 0). Main thread.
class CView : public CLo
{
public:
    // Plane sets of the visibility tests.
    enum
    {
        PLANESK_Sides = 0,     // left, right, bottom, top
        PLANESK_LeftRight = 1, // left and right only
        PLANESK_All = 2,       // the four sides, near and far
        PLANESK_None = 3,      // no plane: everything passes
    };
    // Order of the frustum planes.
    enum
    {
        IPLANE_Left,
        IPLANE_Right,
        IPLANE_Bottom,
        IPLANE_Top,
        IPLANE_Near,
        IPLANE_Far,
        IPLANE_Max
    };

    CView();
    ~CView() override;
    QM_CLASS_IDENTITY(kcidView)

    // World object life: a world view places itself and creates its manual and fixed modes,
    // joins the view list and its two frame-stage lists while added.
    void InitFromDefinition(const SSpawnArgs *pargs) override;
    void OnAdd() override;
    void OnRemove() override;
    void Despawn() override;
    // The object pobjOld was replaced by pobjNew: a gameplay focus camera moves over.
    void OnObjectSwap(CLo *ploOld, CLo *ploNew);
    void GetWorldMatrix(SXform &out) const;
    float GetYaw() const;

    // Camera placement.
    void SetWorldMatrix(const SXform &xform);
    void SetLookAt(const SVec4 &posFrom, const SVec4 &posTo, float dYaw, float dPitch, float roll);
    // The render matrix: the world matrix moved by the world's camera shake, unless the view or
    // its active mode refuses shake.
    void UpdateRenderMatrix();
    bool FTakesShake() const;

    // Projection parameters; each rebuilds the projection and the view-projection.
    void SetFov(float fov);
    void SetAspect(float aspect);
    void SetNear(float dist);
    void SetFar(float dist);
    void SetProjectionWindow(const float aflWindow[4]);
    void ResetProjectionWindow();
    void SetCullWindow(const float aflWindow[4]);
    void ResetCullWindow();
    SVec4 ScaleByAspect(const SVec4 &vec) const;
    SVec4 UnscaleByAspect(const SVec4 &vec) const;

    // Projection and picking.
    SVec4 ProjectToScreen(const SVec4 &pos) const;
    SVec4 ProjectToScreenRender(const SVec4 &pos) const;
    SVec4 ViewToScreen(const SVec4 &posView) const;
    SVec4 ScreenToView(const SVec4 &posScreen) const;
    SVec4 ScreenToWorld(const SVec4 &posScreen) const;
    SVec4 ScreenToWorldRender(const SVec4 &posScreen) const;
    SVec4 WorldToView(const SVec4 &pos) const;
    SVec4 ProjectToClip(const SVec4 &pos) const;
    SVec4 ProjectVectorToClip(const SVec4 &vec) const;

    // Depth: reversed depth d and the linear fraction v between near (1) and far (0).
    float DepthToLinear(float depth) const { return DepthToLinear(depth, m_distNear, m_distFar); }
    float LinearToDepth(float linear) const { return LinearToDepth(linear, m_distNear, m_distFar); }
    static float DepthToLinear(float depth, float distNear, float distFar);
    static float LinearToDepth(float linear, float distNear, float distFar);
    SVec4 GetDepthLinearization() const;
    SVec4 GetDepthProjection() const;

    // The planes a set tests, from the first: the sides, left and right, all six, none; 0
    // outside the range.
    static constexpr int CplaneOf(int planesk)
    {
        return planesk == PLANESK_Sides       ? 4
               : planesk == PLANESK_LeftRight ? 2
               : planesk == PLANESK_All       ? 6
                                              : 0;
    }
    // Visibility against a plane set (PLANESK_*). Culling runs these once per object: they
    // stay inline so that the planes are loaded once for a whole loop of objects, where an
    // out-of-line call would reload all of them for every object.
    bool FSphereInFrustum(const SVec4 &posCenter, float radius, int planesk) const
    {
        const int cplane = CplaneOf(planesk);
        for (int i = 0; i < cplane; ++i) {
            const SVec4 &plane = m_aplaneFrustum[i];
            if (plane.x * posCenter.x + plane.y * posCenter.y + plane.z * posCenter.z - plane.w + radius <
                0.0f)
                return false;
        }
        return true;
    }
    bool FBoxInFrustum(const SVec4 aposCorner[8], float margin, int planesk) const
    {
        const int cplane = CplaneOf(planesk);
        for (int i = 0; i < cplane; ++i) {
            const SVec4 &plane = m_aplaneFrustum[i];
            int cOutside = 0;
            for (int k = 0; k < 8; ++k) {
                const SVec4 &pos = aposCorner[k];
                cOutside += plane.x * pos.x + plane.y * pos.y + plane.z * pos.z - plane.w + margin < 0.0f;
            }
            if (cOutside == 8)
                return false;
        }
        return true;
    }
    bool FPointsInFrustum(const SVec4 *apos, int cpos, float margin, int planesk) const;
    SVec4 DistanceToFrustum(const SVec4 &posCenter, float radius, int planesk) const;
    // Planes from the render matrix and the culling window: 4 sides, a near plane at distNear
    // for 5 or more, a far plane at distFar for 6.
    virtual void GetFrustumPlanes(int cplane, SVec4 *aplane, float distNear, float distFar) const;
    virtual void UpdateProjection();
    virtual void UpdateViewProjection();
    void SetViewProjection(const SVec4 &posOrigin, const SXform &mpVp);
    void RebuildFrustumPlanes(const float aflWindow[4]);
    static SXform WindowMatrix(const float aflWindow[4]);

    // Cuts: level 0 clears, 1 drops the camera history, 2 also looks along the given angles.
    void RequestReset(int32_t level, const SVec4 &angLook);

    // Script-facing conveniences.
    SVec4 ScreenFromUi(float xUi, float yUi, float depth) const;
    float ZoomFactor(float fov) const;
    SVec4 GetDepthFadeParams(float distA, float distB) const;
    SVec4 GetDepthFadeParamsInverse(float distA, float distB) const;
    SVec4 GetDepthRangeParams(float distA, float distB) const;
    SVec4 GetProjectionScaleH() const;
    SVec4 GetProjectionScaleV() const;
    float GetLodScaleA() const;
    float GetLodScaleC() const;
    bool FBoxInSidePlanes(const SVec4 &posMin, const SVec4 &posMax, const SXform &xform, int margin) const;
    // Sphere in the side planes and seen along a line of sight that nothing blocks.
    bool FIsSphereVisible(const SVec4 &posCenter, float radius, const CLo *ploIgnore) const;
    // A point hidden behind one of the characters (all characters near the line when the list
    // is empty), each standing for a screen outline around its position.
    bool FIsPointObscuredBySteps(const SVec4 &pos, const CLo *const *aploStep, int cStep,
                                 const CLo *const *aploSkip, int cSkip, const SVec4 *aposOutline,
                                 int cOutline) const;

    // Focus.
    void SetFocusOverride(int32_t user, CLo *plo);
    void ClearFocusOverride();
    void SetFocusObject(CLo *plo);
    CLo *PFocusObject() const; // the co-op focus object, else the focus object
    void UpdateFocusTarget();
    void UpdateFocusCircle();
    // Detail scales.
    void UpdateLodScales();
    static float FovLodFactor(float a);
    // The sound listener's position, motion and view-to-focus ratio.
    void GetListenerState(SVec4 *ppos, SVec4 *pvec, float *pratio) const;
    // Screen offsets summed by mask.
    void SetScreenOffset(int i, float x, float y);
    void ClearScreenOffsets();
    SVec4 GetScreenOffset(uint32_t grfMask, float *pySum) const;

    // What the script members read and compute (the world matrix is the view's own).
    SVec4 GetEuler() const;
    SVec4 GetAngularVelocity() const;
    float SquareSpaceRadiusFromConeHalfAngle(float angHalf) const;
    SVec4 PosWorldFromLocal(const SVec4 &pos) const;
    SVec4 PosLocalFromWorld(const SVec4 &pos) const;
    SVec4 VecWorldFromLocal(const SVec4 &vec) const;
    SVec4 VecLocalFromWorld(const SVec4 &vec) const;
    SVec4 PosPsysViewFromPosUi(const SVec4 &posUi) const;
    SVec4 PosWorldFromUi(const SVec4 &posUi, float depth) const;
    SVec4 GetAimReticle() const;
    float Fov() const { return m_fov; }
    float Aspect() const { return m_aspect; }
    float DistNear() const { return m_distNear; }
    float DistFar() const { return m_distFar; }
    SVec4 XAxis() const { return m_xformWorld.row[0]; }
    SVec4 YAxis() const { return m_xformWorld.row[1]; }
    SVec4 ZAxis() const { return m_xformWorld.row[2]; }
    bool FInsideFrustum(const SVec4 &posCenter, float radius) const
    {
        return FSphereInFrustum(posCenter, radius, PLANESK_Sides);
    }
    bool FCanSee(const SVec4 &posCenter, float radius = 100.0f) const
    {
        return FIsSphereVisible(posCenter, radius, nullptr);
    }
    void Cut(int32_t level = 1, const SVec4 &angLook = g_vecZero) { RequestReset(level, angLook); }
    // The crop rectangle the UI gives the view (x0, y0, x1, y1 in the unit window).
    void SetCrop(const float aflCrop[4]);
    void ClearCrop();
    // The camera no longer follows the focus: the active mode is in state 1, 4 or 5.
    bool FIsCameraDetached() const;
    // The view's position, from its world matrix.
    SVec4 GetPos() const { return m_xformWorld.row[3]; }

    // The built-in modes, created on first use; owned by the view.
    CCmManual *PCmManual();
    CCmFixed *PCmFixed();
    CCmFollow *PCmFollow();

    // Camera modes: the attached modes sorted by priority, the first one active.
    void AddCameraMode(CCm *pcm);
    void RemoveCameraMode(CCm *pcm);
    void RefreshActiveCameraMode();
    void ReactivateCameraMode();

    // The frame's view update (history, motion and reprojection).
    void SavePreviousViewProjection();
    void SavePreviousFrame();
    void UpdateCamera();
    // Hands the frame-generation constants of this view, with the render frame's latency token,
    // to the platform when it wants them this frame.
    void SetStreamlineConstants() const;
    void FillStreamlineConstants(qv::SQvStreamlineConstants *pconstants) const;

    SXform m_xformWorld = g_xformIdentity;
    SXform m_xformRender = g_xformIdentity;
    SXform m_xformWorldPrev = g_xformIdentity;
    SXform m_xformRenderPrev = g_xformIdentity;
    SXform m_mpProj = {};                   // projection times the window matrix
    SXform m_mpWorldToClip = {};            // view-projection with the render origin folded in
    SXform m_mpWorldToClipUnjittered = {};  // the same without the projection window
    SXform m_mpReproject = g_xformIdentity; // current unjittered clip -> previous clip
    SXform m_mpVpPrevRebased = g_xformIdentity;
    SXform m_mpVpUnjitteredPrevRebased = g_xformIdentity;
    SXform m_mpVpPrev = {};
    SXform m_mpVpUnjitteredPrev = {};
    SXform m_mpVp = {}; // camera-relative view-projection
    SXform m_mpVpUnjittered = {};
    SXform m_mpVpInverse = {};
    SVec4 m_aplaneFrustum[IPLANE_Max] = {}; // {inward normal, distance}
    SVec4 m_posRenderOrigin = {};
    SVec4 m_posRenderOriginPrev = {};
    SVec4 m_dposRenderOrigin = {};
    SVec4 m_avecVpSaved[5] = {}; // view-projection rows and the render origin
    SVec4 m_avecVpSavedOld[5] = {};
    SVec4 m_vel = {}; // world position change since the last frame
    SVec4 m_velRender = {};
    SVec4 m_dangView = {};             // {roll, tilt, pan} change, each wrapped
    SVec4 m_mpScreenReproject[3] = {}; // texture (u, v, z, 1) -> previous texture x, y, w
    float m_dFov = 0.0f;
    int32_t m_fNoShake = 0;
    float m_distNear = 10.0f;
    float m_distFar = 10000000.0f;
    float m_distNearCorner = 1.0f;
    float m_fov = 1.0f; // vertical, radians
    float m_fovPrev = 1.0f;
    float m_fovCull = 1.0f;
    float m_aspect = 1.0f;       // width / height
    float m_sProjH = 0.5463025f; // aspect x tan(fov / 2)
    float m_sProjV = 0.5463025f; // tan(fov / 2)
    float m_aflWindowProj[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
    float m_aflWindowCull[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
    uint8_t m_fWorldView = 1;
    uint8_t m_fCustomCullWindow = 0;
    uint8_t m_fMirrored = 0;
    uint8_t m_fPlanesMirrored = 0;
    int32_t m_levelReset = 0;
    int32_t m_fResetRequested = 0;
    SVec4 m_angResetLook = {};
    SXform m_xformRenderCopy = g_xformIdentity;
    SXform m_xformWorldCopy = g_xformIdentity;
    SXform m_axformFrozen[2] = {g_xformIdentity, g_xformIdentity}; // world and render, while frozen
    float m_aflCrop[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    uint8_t m_fCrop = 0;

    CCm *m_pcmActive = nullptr;
    std::vector<CCm *> m_apcm; // attached modes, highest priority first; not owned

    uint8_t m_fImposterA = 0;
    uint8_t m_fImposterB = 0; // passed on as a frame-generation flag
    float m_asLod[3] = {1.0f, 1.0f, 1.0f};
    SVec4 m_aoffScreen[6] = {};     // x, y used
    CView *m_pviewNext = nullptr;   // the world's view list
    CBasic *m_pviewParam = nullptr; // tracked: the view whose detail scales this view uses
    CCmManual *m_pcmManual = nullptr;
    CCmFixed *m_pcmFixed = nullptr;
    CCmFollow *m_pcmFollow = nullptr;
    CViewListener m_listenerLod;
    CViewListener m_listenerFocus;
    int32_t m_fFocusOverride = 0;
    int32_t m_userFocusOverride = -1;
    CBasic *m_ploFocusOverride = nullptr; // tracked
    int32_t m_genFocusRoster = -1;
    int32_t m_userFocus = 0;
    CBasic *m_ploFocus = nullptr; // tracked
    uint8_t m_fFocusChanged = 0;
    CBasic *m_pcmFocus = nullptr;     // tracked: the focus character's own camera mode
    CBasic *m_ploFocusCoop = nullptr; // tracked
    float m_focusFalloffA = 0.0f;
    float m_focusFalloffB = 0.0f;
    SVec4 m_circleFocus = {};
    float m_distFocus = 0.0f;

private:
    void ApplyProjection();
    float CullWindowFov() const;
};

// A view that renders an imposter: it keeps planes given to it and builds none.
class CViewImposter final : public CView
{
public:
    CViewImposter();
    QM_CLASS_IDENTITY(kcidViewImposter)
    void GetFrustumPlanes(int cplane, SVec4 *aplane, float distNear, float distFar) const override;
    void UpdateProjection() override {}
    void UpdateViewProjection() override {}

    SVec4 m_aplaneStored[IPLANE_Max] = {};
};

// A view used only to answer visibility questions; it stays out of the world's view list.
class CViewVisibility final : public CView
{
public:
    CViewVisibility() { m_fWorldView = 0; }
    QM_CLASS_IDENTITY(kcidViewVisibility)
};

// The shadow maps' views.
class CViewShadowMap final : public CView
{
public:
    QM_CLASS_IDENTITY(kcidViewShadowMap)
};

// A view of one part of a split screen, with its flat shading rules.
class CViewSplitScreen final : public CView
{
public:
    CViewSplitScreen();
    QM_CLASS_IDENTITY(kcidViewSplitScreen)
    void InitFromDefinition(const SSpawnArgs *pargs) override;
    void OnAdd() override;
    void OnRemove() override;

    void SetShadowPlane(const SVec4 &normal, const SVec4 &pos);
    // Normalised; (0, 0, 1) for a vector too short to normalise.
    void SetLightVector(const SVec4 &vec);

    float m_xMin = -1.0f; // the screen rectangle
    float m_yMin = -1.0f;
    float m_xMax = 1.0f;
    float m_yMax = 1.0f;
    uint32_t m_rgbaOutline = 0;
    uint32_t m_rgbaFill = 0xffe0e0e0;
    uint32_t m_rgbaShadow = 0;
    uint32_t m_nSpare = 0;
    SVec4 m_vecLight = {};
    SVec4 m_planeShadow = {0.0f, 0.0f, 1.0f, 1.0f};
    CViewListener m_listenerResetClear;
};
