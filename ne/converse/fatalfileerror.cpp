#include "ne/converse/fatalfileerror.h"

#include "ne/core/fatalexit.h"
#include "ne/file/fafatal.h"

void ExitOnFatalFileError()
{
    if (HrFaError() == khrFaFatal)
        FatalExit("Fatal file error");
}
