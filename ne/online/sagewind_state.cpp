#include "ne/online/sagewind_state.h"

CSagewindState *PSagewindState()
{
    static CSagewindState s_sagewindstate;
    return &s_sagewindstate;
}

void CSagewindState::Init()
{
    // The co-op progress is not kept yet: there is no job to cancel and nothing to load.
}

void CSagewindState::Tick()
{
    // No load or save of the co-op progress is ever requested yet.
}
