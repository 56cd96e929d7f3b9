#include "ne/input/joy.h"

void CJoy::UpdateLate()
{
    // No controller object exists until the controller layer creates them.
}
