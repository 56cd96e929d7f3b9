#include "ne/character/step.h"

void CStep::ResetFrameCachesAll()
{
    // No character can be spawned yet, so no cache holds a value.
}
