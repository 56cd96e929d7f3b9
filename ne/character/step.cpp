#include "ne/character/step.h"

void CStep::ResetFrameCachesAll()
{
    // No character can be spawned yet, so no cache holds a value.
}

const SPhysShape *CStep::PMotionShape(const CLo *)
{
    return nullptr;
}

bool CStep::GetMovementBox(const CLo *, const SXform &, SAabb &)
{
    return false;
}

CGadgetManager *CStep::PGadgetManager(const CLo *)
{
    return nullptr;
}
