#pragma once

// Object groups: sets of world objects spawned and released together. So far only the call
// of start-up. Main thread.
class ObjectGroup
{
public:
    // Binds an object group's pooled record.
    static void BindRecord();
};
