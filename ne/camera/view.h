#pragma once

#include "ne/math/xform.h"
#include "ne/object/lo.h"

#include <cstdint>
#include <vector>

class CCm;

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

    // Camera placement.
    void SetWorldMatrix(const SXform &xform);
    void SetLookAt(const SVec4 &posFrom, const SVec4 &posTo, float dYaw, float dPitch, float roll);
    void UpdateRenderMatrix();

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

    // Visibility against a plane set (PLANESK_*).
    bool FSphereInFrustum(const SVec4 &posCenter, float radius, int planesk) const;
    bool FBoxInFrustum(const SVec4 aposCorner[8], float margin, int planesk) const;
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

    // Camera modes: the attached modes sorted by priority, the first one active.
    void AddCameraMode(CCm *pcm);
    void RemoveCameraMode(CCm *pcm);
    void RefreshActiveCameraMode();
    void ReactivateCameraMode();

    // The frame's view update (history, motion and reprojection).
    void SavePreviousViewProjection();
    void SavePreviousFrame();
    void UpdateCamera();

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

    CCm *m_pcmActive = nullptr;
    std::vector<CCm *> m_apcm; // attached modes, highest priority first; not owned

private:
    void ApplyProjection();
    float CullWindowFov() const;
};
