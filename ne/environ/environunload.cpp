#include "ne/environ/environunload.h"

#include "ne/environ/fill.h"

void EnvironmentObjectsRelease()
{
    DeactivateAllFills();
}
