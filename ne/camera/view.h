#pragma once

#include "ne/object/lo.h"

// A view of the world: camera, projection and visibility. So far only the object the world
// creates as its current view before the first render preparation. Main thread.
class CView : public CLo
{
public:
    float m_distFar = 2000.0f; // metres; the far end of what the view draws
};
