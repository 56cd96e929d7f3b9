#include "ne/nav/scoringengine.h"

void CScoringEngine::UpdateEarly()
{
    // No spot search can be started yet, so no engine is active.
}

void CScoringEngine::UpdateLate()
{
    // No spot search can be started yet, so there is no job to join.
}
