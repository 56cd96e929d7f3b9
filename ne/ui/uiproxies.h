#pragma once

class CLo;

// The UI manager's proxy entries: objects that scripts publish so that UI code can reach them
// by a GPS UI kind (markers, labels, step UIs). Weak: a destroyed object leaves its entry
// empty. Main thread.
constexpr int kcUiProxy = 28;

// The object of entry index when 0 <= index <= 27 and it is still alive, else null.
CLo *PUiProxy(int index);
// "REGISTER_UI_PROXY": the entry takes the object (null clears it); an index outside 0..27, or
// an object whose definition is not of kind 4 (a block's), is ignored.
void RegisterUiProxy(int index, CLo *plo);
