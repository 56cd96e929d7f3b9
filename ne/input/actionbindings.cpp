#include "ne/input/actionbindings.h"

#include "extern/qvapp/Src/qvactions.h"
#include "extern/qvapp/Src/qvinput.h"
#include "extern/qvapp/Src/qvservices.h"
#include "ne/core/hashname.h"
#include "ne/core/str.h"
#include "ne/input/actiontables.h"
#include "ne/input/steaminput.h"
#include "ne/input/usermgr.h"
#include "ne/script/signalargs.h"
#include "ne/script/signalhub.h"
#include "ne/script/splicestruct.h"
#include "ne/ui/gametext.h"

namespace {

constexpr int32_t kfbtnGameActionFirst = 24;
constexpr int32_t kfbtnGameActionLast = 83;
constexpr int32_t kCaptureCleared = 2;
constexpr int32_t kCaptureBound = 3;

} // namespace

void CActionBindings::Update()
{
    // Rebinding reports arrive through the capture callback; nothing is polled.
}

void LoadActionBindings()
{
    if (qv::IQvActions *pactions = qv::GetActions())
        pactions->LoadBindings(qv::kActionLayoutVersion);
}

void SaveActionBindings()
{
    if (qv::IQvActions *pactions = qv::GetActions())
        pactions->SaveBindings(qv::kActionLayoutVersion);
}

qv::QvAction *ActionRecordOfFbtn(int32_t fbtn)
{
    return fbtn >= 0 && fbtn < kcFbtn ? g_apactionByFbtn[fbtn] : nullptr;
}

void SetActionBinding(int32_t fbtn, int32_t iBinding)
{
    qv::QvAction *paction = ActionRecordOfFbtn(fbtn);
    if (!paction || iBinding < 0 || iBinding > 1)
        return;
    paction->SetBinding(iBinding, paction->KeyOfBinding(iBinding));
    SaveActionBindings();
}

bool BeginRebindAction(int32_t fbtn, int32_t iBinding)
{
    qv::QvAction *paction = ActionRecordOfFbtn(fbtn);
    qv::IQvInput *pinput = qv::GetInput();
    if (!paction || !pinput || iBinding < 0 || iBinding > 1)
        return false;
    return pinput->FBeginBindingCapture(paction->PszName(), iBinding,
                                        [](qv::QvAction *pactionDone, int32_t *presult, int32_t *pkey,
                                           int32_t *,
                                           int32_t *) { OnActionRebound(pactionDone, *presult, *pkey); });
}

std::string ButtonLabelForAction(int32_t fbtn, int32_t iBinding)
{
    qv::QvAction *paction = ActionRecordOfFbtn(fbtn);
    qv::IQvInput *pinput = qv::GetInput();
    if (!paction || !pinput || fbtn < kfbtnGameActionFirst || fbtn > kfbtnGameActionLast || iBinding < 0 ||
        iBinding > 1)
        return {};
    const int32_t code = paction->KeyOfBinding(iBinding);
    return code >= 0 && code < kBindingNone ? pinput->ButtonName(code) : std::string();
}

bool ShowBindingPanel()
{
    return ShowSteamBindingPanel();
}

void InstallSteamRebindCallback()
{
    // A new action set changes what the pad's buttons show and do.
    RegisterPadActionSetListener([] { g_usermgr.m_fChangeRequested = true; });
}

void OnActionRebound(qv::QvAction *paction, int32_t result, int32_t key)
{
    if (result == kCaptureCleared) {
        SaveActionBindings();
        return;
    }
    if (result != kCaptureBound)
        return;
    std::string text;
    bool fConflict = false;
    for (const SKeyAction &ka : g_akeyaction) {
        if (!ka.paction || ka.paction == paction ||
            (ka.paction->KeyOfBinding(0) != key && ka.paction->KeyOfBinding(1) != key))
            continue;
        fConflict = true;
        CStr strName;
        GetGameText(&strName, uint64_t(HashName(ka.pszName)), nullptr, 0);
        if (!text.empty())
            text += ", ";
        text += strName.Psz();
    }
    SaveActionBindings();
    // One script structure {conflict found, the other actions' names}.
    const uint8_t bConflict = fConflict ? 1 : 0;
    const CStr strText(text.c_str());
    const void *apvField[] = {&bConflict, &strText};
    CSpliceStruct *pstruct =
        CSpliceStruct::PNew(PSpliceStructDescFromHash(khashBindingConflictLayout), apvField);
    CSignalArgs args;
    if (pstruct)
        args.args[args.count++].AssignFromRaw(&pstruct, kSpliceTypeStruct); // the argument holds it
    FireSignal(&g_signalhub, ksignalBindingConflict, &args);
    args.Release();
}
