// Script runtime natives: global signals and messages, event creation and waits, and the
// natives that answer constants or do nothing.

#include "ne/natives/event.h"
#include "ne/natives/nativebodies.h"
#include "ne/object/lo.h"
#include "ne/script/signalargs.h"
#include "ne/script/signaldesc.h"
#include "ne/script/signalhub.h"
#include "ne/script/splicethread.h"
#include "ne/script/splicewaitable.h"

namespace {

// "Message": an object and a message id.
constexpr int32_t kSignalMessage = 163;

} // namespace

int32_t NativeConst120(const CGlobalNativeCtx *)
{
    return 120;
}

int32_t NativeConst110(const CGlobalNativeCtx *)
{
    return 110;
}

void NativeNoOp(const CGlobalNativeCtx *)
{
}

CEvent *NativeEventCreate(const CGlobalNativeCtx *)
{
    return new CEvent;
}

uint64_t NativeEventValueOrWait(const CGlobalNativeCtx *, CEvent *event)
{
    // A null event has no value to wait for.
    if (!event)
        return ~uint64_t(0);
    if (event->FPoll())
        return event->m_oidSignal;
    RunWithCurrentSpliceThread(event);
    return ~uint64_t(0);
}

uint64_t NativeWaitForMessage(const CGlobalNativeCtx *, CBasic *basic, uint64_t oidmessage)
{
    auto *pwait = new CSpliceWaitableSignal;
    pwait->AddRef();
    pwait->AddSignal(kSignalMessage);
    if (basic) {
        const CBasic *apobj[] = {basic};
        pwait->BindSignalArgs(apobj, 1, 0);
    }
    pwait->SetUserData(int64_t(oidmessage));
    pwait->MapSignalArg(kSpliceTypeOid, 1);
    RunWithCurrentSpliceThread(pwait);
    pwait->Release();
    return ~uint64_t(0);
}

void NativeSendMessage(const CGlobalNativeCtx *, CLo *locontext, uint64_t oidmessage)
{
    const SSignalDesc *pdesc = PSignalDesc(kSignalMessage);
    CSignalArgs args;
    args.AppendObject(locontext, pdesc->atypeArg[0] & 0xfff);
    args.args[args.count++].AssignOid(oidmessage);
    FireSignal(&g_signalhub, kSignalMessage, &args);
    args.Release();
}

void NativeSendSignal(const CGlobalNativeCtx *, int32_t sig, const CVariant &var0, const CVariant &var1,
                      const CVariant &var2, const CVariant &var3, const CVariant &var4, const CVariant &var5,
                      const CVariant &var6, const CVariant &var7)
{
    // A number without a descriptor names no signal: nothing fires.
    const SSignalDesc *pdesc = PSignalDesc(sig);
    if (!pdesc)
        return;
    const CVariant *const apvar[] = {&var0, &var1, &var2, &var3, &var4, &var5, &var6, &var7};
    CSignalArgs args;
    for (int i = 0; i < pdesc->cArg && i < CSignalArgs::s_cArgMax; ++i) {
        if (apvar[i]->TypeCode() == 0)
            break;
        args.args[args.count++] = *apvar[i];
    }
    FireSignal(&g_signalhub, sig, &args);
    args.Release();
}
