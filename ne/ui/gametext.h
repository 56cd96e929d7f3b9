#pragma once

#include <cstdint>

class CDict;
class CStr;

// The localised text of a text id (the HashName of its key) in the loaded
// text blocks, copied into *pstrOut; the shared empty string when the id is
// -1 or no loaded block holds it. Returns pstrOut. The last argument is
// ignored. Main thread.
CStr *GetGameText(CStr *pstrOut, uint64_t id, CDict *pdictArgs, int);
