// The natives that make script-facing objects of other subsystems: outline parameters, nose
// targets, scoring engines and chatter requests.

#include "ne/nav/scoringengine.h"
#include "ne/natives/nativebodies.h"
#include "ne/object/outlineparams.h"

COutlineParams *NativeOutlineParamsNew(const CGlobalNativeCtx *)
{
    return new COutlineParams;
}

CScoringEngine *PScoringEngineNew(const CGlobalNativeCtx *, CScoringFunctionSet *scrfns)
{
    return PScoringEngineNew(scrfns);
}
