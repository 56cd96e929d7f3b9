#include "ne/environ/skymodel.h"

void InitSkyModel()
{
    // The tables are computed by the sky techniques, which are not loaded yet.
}
