#include "ne/environ/occlusionqueries.h"

void COcclusionQueries::Init()
{
    // The query objects are created with the occlusion technique, which is not loaded yet.
}
