#pragma once

#include "ne/math/motionprofile.h"
#include "ne/math/vec.h"
#include "ne/math/vecconsts.h"

// Constants of the skill code. The motion profiles are built before main and
// only read afterwards (copied into the objects that use them).

// Smoothing defaults of horse tack: cloth, position and rotation.
extern const CMotionProfile g_motionprofileTackCloth;    // (1, 0, 0, 0)
extern const CMotionProfile g_motionprofileTackPosition; // (0, 500, 1000, 1)
extern const CMotionProfile g_motionprofileTackRotation; // (0, 5, 10, 1)

// Range records {minimum, maximum, maximum, maximum} read by the grapple swing.
inline constexpr SVec4 g_avecGrappleSwingRange[3] = {
    {-0.44f, -0.087f, -0.087f, -0.087f}, {0.5f, 2.0f, 2.0f, 2.0f}, g_vecRangeSigned};

// Grapple rope points in the holder's reference-bone frame.
inline constexpr SVec4 g_vecGrappleRopeThrowPoint = {35.0f, 12.0f, 10.5f, 10.5f};
inline constexpr SVec4 g_vecGrappleRopeRetractAnchor = {3.0f, 18.5f, 10.5f, 10.5f};
inline constexpr SVec4 g_vecGrappleRopeTuning = {0.0f, 0.0f, 115.0f, 115.0f};

// Tuning vectors of further skills.
inline constexpr SVec4 g_avecSkillTuningA[2] = {{0.2f, 1.0f, 1.0f, 1.0f}, {500.0f, 0.0f, 0.5f, 0.5f}};
inline constexpr SVec4 g_avecSkillTuningB[3] = {
    {12.0f, 0.0f, 0.4f, 40.0f}, {-200.0f, 100.0f, 100.0f, 100.0f}, {-25.0f, 50.0f, 50.0f, 50.0f}};
