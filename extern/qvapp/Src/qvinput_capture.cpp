#include "extern/qvapp/Src/qvactions.h"
#include "extern/qvapp/Src/qvgamepad.h"
#include "extern/qvapp/Src/qvgamestate.h"
#include "extern/qvapp/Src/qvinputimpl.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsteam.h"
#include "extern/standin/window/window.h"

#include <cmath>

// The key-binding capture and the Steam on-screen keyboard's text.
namespace qv {
namespace {

constexpr char kszLayerCapturing[] = "CapturingInput";
constexpr uint64_t kgrfCaptureClear = 0x7B; // everything but the pointer values
constexpr int32_t kKeyEscape = 1;
constexpr int32_t kKeyBackspace = 14;
constexpr int32_t kCodePadB = 411;
constexpr float kStickCaptureLimit = 0.5f;

} // namespace

bool QvInputImpl::FBeginBindingCapture(const char *pszActionName, int32_t bindingIndex,
                                       PfnBindingCaptured pfnCallback)
{
    if (m_capture.pfnCallback || (bindingIndex != 0 && bindingIndex != 1))
        return false; // the callback is released unused
    m_capture.pfnCallback = std::move(pfnCallback);
    m_capture.bindingIndex = bindingIndex;
    IQvActions *pactions = GetActions();
    m_capture.paction = pactions && pszActionName ? pactions->PActionByName(pszActionName) : nullptr;
    if (IQvGameState *pstate = GetGameState())
        pstate->PushLayer(kszLayerCapturing);
    return true;
}

bool QvInputImpl::FIsBindingCaptureActive()
{
    return m_capture.pfnCallback && m_capture.armed;
}

void QvInputImpl::CaptureStep(bool fFocused)
{
    SQvBindingCapture &c = m_capture;
    if (!c.armed) {
        c.result = kCaptureNone;
        c.code = c.slot = -1;
        c.armed = 1;
        UpdateCursor();
        wnd::SPoint pt{int32_t(m_pointer[4]), int32_t(m_pointer[5])};
        wnd::LogicalToPhysicalPoint(m_hwnd, &pt);
        c.savedCursorX = pt.x;
        c.savedCursorY = pt.y;
        RequestClear(kgrfCaptureClear);
        ApplyPendingClears();
    }
    if (!fFocused) {
        c.result = kCaptureCancelled;
        EndBindingCapture();
        return;
    }
    auto decide = [&](int32_t code) {
        if (c.result != kCaptureNone)
            return;
        c.result = code == kKeyEscape      ? kCaptureCancelled
                   : code == kKeyBackspace ? kCaptureCleared
                                           : kCaptureBound;
        c.code = code;
        c.slot = 0;
    };
    for (int32_t code = 0; code < kcKeyCode; ++code)
        if (m_keys[size_t(code)] & Input::kgrfPadPressed)
            decide(code);
    for (int32_t i = 0; i < kcMouseState; ++i)
        if (m_mouse[size_t(i)] & Input::kgrfPadPressed)
            decide(300 + i);
    wnd::SetPhysicalCursorPos(c.savedCursorX, c.savedCursorY);
    for (int32_t slot = 0; slot < kcInputSlot; ++slot) {
        const Input::QvGamepad *ppad = m_pads[size_t(slot)].get();
        if (!ppad || !ppad->connected)
            continue;
        for (int32_t i = 0; i < Input::kcPadButton; ++i) {
            if (!(ppad->buttons[i] & Input::kgrfPadPressed) || c.result != kCaptureNone)
                continue;
            c.code = Input::kCodePadFirst + i;
            c.slot = slot;
            if (c.code == kCodePadB)
                c.result = kCaptureCancelled;
        }
        for (int32_t code = 600; code <= 601; ++code)
            if (FAxisPast(*ppad, code)) {
                c.code = code;
                c.slot = slot;
            }
        for (int32_t code = 602; code <= 605; ++code)
            if (std::fabs(ppad->axes[code - 600]) > kStickCaptureLimit) {
                c.code = code;
                c.slot = slot;
            }
    }
    if (c.result != kCaptureNone)
        EndBindingCapture();
}

void QvInputImpl::EndBindingCapture()
{
    SQvBindingCapture &c = m_capture;
    if (c.paction) {
        if (c.result == kCaptureBound) {
            for (int32_t i = 0; i < 2; ++i)
                if (i != c.bindingIndex && c.paction->KeyOfBinding(i) == c.code)
                    c.paction->SetBinding(i, kCodeUnbound);
            c.paction->SetBinding(c.bindingIndex, c.code);
        } else if (c.result == kCaptureCleared) {
            c.paction->SetBinding(c.bindingIndex, kCodeUnbound);
        }
    }
    if (IQvGameState *pstate = GetGameState())
        pstate->PopLayer(kszLayerCapturing, true);
    PfnBindingCaptured pfn = std::move(c.pfnCallback);
    c.pfnCallback = nullptr;
    if (pfn) {
        int32_t result = c.result, code = c.code, index = c.bindingIndex, slot = c.slot;
        pfn(c.paction, &result, &code, &index, &slot);
    }
    c.paction = nullptr;
    c.result = kCaptureNone;
    c.code = c.slot = -1;
    c.armed = 0;
    RequestClear(kgrfCaptureClear);
    ApplyPendingClears();
}

// The Steam on-screen keyboard.

void QvInputImpl::CreateSteamTextHandler()
{
    m_psteamText = std::make_unique<SteamInputHandler>(this, GetSteam());
}

void QvInputImpl::DestroySteamTextHandler()
{
    m_psteamText.reset();
}

bool QvInputImpl::FShowGamepadTextInput(const char *pszDescription, const char *pszExistingText, uint32_t cchMax,
                                        uint32_t grfFlags)
{
    // Steam's keyboard is only offered in Big Picture mode.
    IQvSteam *psteam = GetSteam();
    if (!psteam || !psteam->FIsBigPictureMode())
        return false;
    const SQvSteamApiTable *papi = psteam->PApiTable();
    auto pfnRunning = PfnSteamEntryOf<steam::PfnBool>(papi, kSteamApiIsSteamRunning);
    if (!pfnRunning || !pfnRunning())
        return false;
    steam::ISteamUtils *putils = PSteamInterface<steam::ISteamUtils>(papi, kSteamUtils);
    if (!putils)
        return false;
    return putils->ShowGamepadTextInput(int((grfFlags >> 1) & 1), int(grfFlags & 1), pszDescription, cchMax,
                                        pszExistingText);
}

SteamInputHandler::SteamInputHandler(QvInputImpl *pinput, IQvSteam *psteam)
    : m_pinput(pinput), m_psteam(psteam), m_cbDismissed(psteam)
{
    m_cbDismissed.Register(this, &SteamInputHandler::OnTextDismissed, steam::kidGamepadTextInputDismissed);
}

void SteamInputHandler::OnTextDismissed(const steam::GamepadTextInputDismissed_t &payload)
{
    if (!payload.m_bSubmitted || !m_psteam)
        return;
    steam::ISteamUtils *putils = PSteamInterface<steam::ISteamUtils>(m_psteam->PApiTable(), kSteamUtils);
    if (!putils)
        return;
    const uint32_t cb = putils->GetEnteredGamepadTextLength();
    if (cb == 0)
        return;
    std::vector<char> vch(size_t(cb) + 1, '\0');
    if (!putils->GetEnteredGamepadTextInput(vch.data(), cb + 1)) {
        LogChannel("QvInput", "ERROR: Failed to read entered gamepad text in Big Picture mode.");
        return;
    }
    m_pinput->AppendSteamText(DecodeUtf8CodePoints(vch.data(), cb));
}

void QvInputImpl::AppendSteamText(const std::vector<uint32_t> &codePoints)
{
    m_steamText.insert(m_steamText.end(), codePoints.begin(), codePoints.end());
}

std::vector<uint32_t> DecodeUtf8CodePoints(const char *pch, size_t cb)
{
    std::vector<uint32_t> out;
    const uint8_t *pb = reinterpret_cast<const uint8_t *>(pch);
    size_t i = 0;
    while (i < cb) {
        const uint8_t lead = pb[i];
        size_t c;
        uint32_t cp;
        if (lead < 0x80) {
            c = 1;
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            c = 2;
            cp = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            c = 3;
            cp = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            c = 4;
            cp = lead & 0x07;
        } else {
            ++i; // not a lead byte: skipped alone
            continue;
        }
        if (cb - i < c)
            break;
        for (size_t k = 1; k < c; ++k)
            cp = (cp << 6) | (pb[i + k] & 0x3F);
        out.push_back(cp);
        i += c;
    }
    return out;
}

} // namespace qv
