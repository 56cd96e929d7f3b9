#include "ne/mission/taskhelpers.h"

void CTaskHelpers::Update()
{
    // Nothing tracks mission presentation before a task graph is bound.
}

void CTaskHelpers::EndFrame()
{
    // No task-graph work is handed to the render tail before a task graph is bound.
}
