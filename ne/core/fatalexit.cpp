#include "ne/core/fatalexit.h"

#include <cstdlib>

void FatalExit(const char *pszMessage)
{
    (void)pszMessage;
    std::exit(1);
}
