#include "ne/environ/gpusort.h"

void ResolveGpuSortTechnique()
{
    // The sort technique resolves against the shader pack, which is not loaded yet.
}
