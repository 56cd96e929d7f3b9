#include "ne/object/objectgroup.h"

void ObjectGroup::BindRecord()
{
    // No object group exists before a world is loaded; nothing to bind.
}

void ObjectGroup::UpdateTimeOfDaySchedules(float tPrev, float tNow)
{
    (void)tPrev;
    (void)tNow;
}
