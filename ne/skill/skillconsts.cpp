#include "ne/skill/skillconsts.h"

// In this order: cloth, position, rotation.
const CMotionProfile g_motionprofileTackCloth(1.0f, 0.0f, 0.0f, 0.0f);
const CMotionProfile g_motionprofileTackPosition(0.0f, 500.0f, 1000.0f, 1.0f);
const CMotionProfile g_motionprofileTackRotation(0.0f, 5.0f, 10.0f, 1.0f);
