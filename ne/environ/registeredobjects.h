#pragma once

#include <cstdint>

class CLo;

// The table of objects that scripts publish for engine code to fetch by index (factories and
// similar singletons). Weak: a destroyed object leaves its slot empty. Main thread.
constexpr int kcRegisteredObject = 60;

// The object of slot index when 0 <= index <= 59 and it is still alive, else null.
CLo *PRegisteredObject(int index);
// "REGISTER_FACTORY": the slot takes the object (null clears it); an index outside 0..59, or an
// object whose definition is not of kind 4 (a block's), is ignored.
void RegisterObject(CLo *plo, int index);
