#include "ne/world/splines.h"

void CSplines::Update()
{
    // No spline is loaded yet.
}
