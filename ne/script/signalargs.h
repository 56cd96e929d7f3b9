#pragma once

#include <cstdint>

class CBasic;
class CSignalArgsThunk;

// The argument list handed to a signal's listeners. So far the empty list and the
// one-object list of the trigger signals; further slots come with the script values.
struct CSignalArgs
{
    void Clear()
    {
        count = 0;
        thunk = nullptr;
        object = nullptr;
        objectClass = 0;
        n = 0;
        pszText = nullptr;
    }
    // The object argument, held as class code classCode (2 for world objects).
    void AppendObject(CBasic *pobj, int32_t classCode)
    {
        object = pobj;
        objectClass = classCode;
        count = 1;
    }

    // One integer argument (flags such as the pads-reset signal's).
    void AppendInt(int32_t nArg)
    {
        n = nArg;
        count = 1;
    }

    // A flag and a text (the binding-conflict report); the text is borrowed for the dispatch.
    void AppendFlagAndText(bool fFlag, const char *psz)
    {
        n = fFlag ? 1 : 0;
        pszText = psz;
        count = 2;
    }

    int32_t count = 0;                 // arguments in use
    CSignalArgsThunk *thunk = nullptr; // the script wrapper viewing this list, or null
    CBasic *object = nullptr;          // the object argument, not counted; null without one
    int32_t objectClass = 0;
    int32_t n = 0;                 // the integer argument
    const char *pszText = nullptr; // the text argument, or null
};
