#include "ne/ui/gametext.h"

#include "ne/core/str.h"
#include "ne/ui/tbdbdata.h"

CStr *GetGameText(CStr *pstrOut, uint64_t id, CDict *, int)
{
    // The device substitution of ids needs the input layer's active-device flags, and arguments
    // need the argument formatter; until they exist an id is looked up as given and its text
    // returned as stored, as a text without an argument list always is.
    const STextEntry *pentry = PFindTextEntry(id);
    if (pentry)
        pstrOut->AssignSz(pentry->m_psz);
    else
        *pstrOut = CStr();
    return pstrOut;
}
