#pragma once

// Object groups: sets of world objects spawned and released together. So far only the calls
// of start-up and of the time of day. Main thread.
class ObjectGroup
{
public:
    // Binds an object group's pooled record.
    static void BindRecord();
    // Fires the schedule entries timed between the two times of day (wrapping at midnight);
    // no group keeps a schedule yet.
    static void UpdateTimeOfDaySchedules(float tPrev, float tNow);
};
