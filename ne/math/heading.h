#pragma once

#include "ne/math/vec.h"

// Heading of a direction: atan2(y, x), counter-clockwise about +z seen from above.
float YawFromVec(const SVec4 &direction);
