// The natives that make script-facing objects of other subsystems: outline and wispen parameters, nose
// targets, scoring engines and chatter requests.

#include "ne/converse/chattermanager.h"
#include "ne/converse/chatterrequest.h"
#include "ne/natives/nativebodies.h"
#include "ne/nav/scoringengine.h"
#include "ne/object/outlineparams.h"
#include "ne/object/wispenparams.h"
#include "ne/skill/nosethunk.h"

COutlineParams *NativeOutlineParamsNew(const CGlobalNativeCtx *)
{
    return new COutlineParams;
}

CWispenParams *NativeWispenParamsCreate(const CGlobalNativeCtx *)
{
    return new CWispenParams;
}

CScoringEngine *PScoringEngineNew(const CGlobalNativeCtx *, CScoringFunctionSet *scrfns)
{
    return PScoringEngineNew(scrfns);
}

// The request comes back with its handle's reference, which the thunk drops once the result
// slot holds the request.
CChatterRequest *NativeRequestChatter(const CGlobalNativeCtx *, int32_t chatk, CStep *step)
{
    return CChatterManager::PRequestChatter(chatk, step);
}

CNoseThunk *NativeNoseThunkNew(const CGlobalNativeCtx *, int32_t nosetk)
{
    if (nosetk == knosetkNone)
        return nullptr;
    return new CNoseThunk(nosetk);
}
