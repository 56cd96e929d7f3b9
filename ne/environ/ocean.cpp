#include "ne/environ/ocean.h"

void COcean::DispatchProbes(CCommandContext *)
{
    // Without an ocean there are no probes to evaluate.
}
