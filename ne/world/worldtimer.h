#pragma once

class CWorldManager;

// One firing pass over the world's timer lists: fires every timer that is due. Main thread;
// called at fixed points of the frame and of every world update.
void FireDueWorldTimers(CWorldManager *pworld);
