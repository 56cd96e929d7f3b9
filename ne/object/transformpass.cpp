#include "ne/object/transformpass.h"

void SaveObjectPrevTransforms()
{
    // No solid object can be added to the world yet, so none has moved.
}
