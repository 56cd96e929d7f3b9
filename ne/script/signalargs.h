#pragma once

#include <cstdint>

class CSignalArgsThunk;

// The argument list handed to a signal's listeners. So far only the empty list that
// signals without arguments carry; the argument slots come with the script values.
struct CSignalArgs
{
    void Clear()
    {
        count = 0;
        thunk = nullptr;
    }

    int32_t count = 0;                 // arguments in use
    CSignalArgsThunk *thunk = nullptr; // the script wrapper viewing this list, or null
};
