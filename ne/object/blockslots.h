#pragma once

class CBasic;
class CLo;

// Weak tables through which scripts publish singleton objects by index for engine code to
// fetch. Each entry is a tracked reference, nulled when its object dies. Main thread.

// The object of entry index when 0 <= index < c and it is still alive, else null.
CLo *PBlockSlot(CBasic *const *apbasic, int c, int index);
// Entry index takes the object (null clears it); an index outside 0..c-1, or an object whose
// definition is not of kind 4 (a block's), is ignored.
void SetBlockSlot(CBasic **apbasic, int c, int index, CLo *plo);
