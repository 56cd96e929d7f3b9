#include "extern/standin/dialog/dialog.h"

#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvtext.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>

namespace dlg {

constexpr int32_t kcPixelPerUnit = 2;

struct SControl
{
    ControlKind kind = ControlKind::Static;
    std::u16string text;
    int32_t top = 0; // pixels
    int32_t cx = 0, cy = 0;
    bool fChecked = false;
    bool fVisible = true;
    bool fEnabled = true;
    const void *pvImage = nullptr;
    std::vector<std::u16string> items; // combo boxes and tab controls
    int32_t selection = -1;
    int32_t position = 0; // track bars
};

struct SDialog
{
    int32_t resource = 0;
    void *pOwner = nullptr;
    intptr_t param = 0;
    std::u16string caption;
    std::map<int32_t, SControl> controls;
    int32_t idDefault = -1;
    int32_t idFocus = 0;
    int32_t cx = 0, cy = 0; // pixels
    bool fTimer = false;
    bool fEnded = false;
    intptr_t result = 0;
    std::map<std::string, void *> props;
    DlgProc proc = nullptr;
};

namespace {

std::mutex s_lock; // guards the templates, the script and the record
std::map<int32_t, STemplate> s_templates;
std::deque<SEvent> s_script;
std::vector<SRecord> s_records;
thread_local uint32_t s_lastError = 0;
thread_local std::vector<HDlg> t_running; // the calling thread's dialogs, innermost last
PfnPump s_pfnPump = nullptr;

std::u16string Widen(const char *psz)
{
    std::u16string s;
    for (; psz && *psz; ++psz)
        s.push_back(char16_t(static_cast<unsigned char>(*psz)));
    return s;
}

SControl *PControl(HDlg hdlg, int32_t id)
{
    if (!hdlg)
        return nullptr;
    auto it = hdlg->controls.find(id);
    return it == hdlg->controls.end() ? nullptr : &it->second;
}

bool FNextEvent(SEvent *pev)
{
    std::lock_guard<std::mutex> guard(s_lock);
    if (s_script.empty())
        return false;
    *pev = std::move(s_script.front());
    s_script.pop_front();
    return true;
}

void Run(HDlg hdlg, DlgProc proc, const SEvent &ev)
{
    switch (ev.kind) {
    case SEvent::Command:
        if (SControl *pc = PControl(hdlg, ev.id); pc && pc->kind == ControlKind::CheckBox)
            pc->fChecked = !pc->fChecked;
        proc(hdlg, kWmCommand, uintptr_t(uint32_t(ev.id)), 0);
        break;
    case SEvent::Check:
        CheckButton(hdlg, ev.id, true);
        break;
    case SEvent::Tick:
        if (hdlg->fTimer)
            proc(hdlg, kWmTimer, 1, 0);
        if (PfnPump pfn = s_pfnPump)
            pfn();
        break;
    case SEvent::Select:
        SetSelection(hdlg, ev.id, ev.value);
        proc(hdlg, kWmCommand, uintptr_t(uint32_t(ev.id)) | (uintptr_t(kCbnSelChange) << 16), 0);
        break;
    case SEvent::Scroll:
        if (ev.value == int32_t(kTbThumbPosition) || ev.value == int32_t(kTbThumbTrack))
            SetTrackPosition(hdlg, ev.id, ev.position);
        proc(hdlg, kWmHScroll, uintptr_t(uint32_t(ev.value)) | (uintptr_t(uint32_t(ev.position)) << 16),
             ev.id);
        break;
    case SEvent::TabTo:
        SetSelection(hdlg, ev.id, ev.value);
        proc(hdlg, kWmNotify, uintptr_t(uint32_t(ev.id)), kTcnSelChange);
        break;
    case SEvent::Key:
        PressKey(hdlg, uint32_t(ev.id), ev.value != 0);
        break;
    case SEvent::Close:
        proc(hdlg, kWmClose, 0, 0);
        break;
    case SEvent::Call:
        if (ev.pfn)
            ev.pfn(hdlg);
        break;
    }
}

} // namespace

void RegisterTemplate(int32_t resource, const STemplate &tmpl)
{
    std::lock_guard<std::mutex> guard(s_lock);
    s_templates[resource] = tmpl;
}

intptr_t DialogBoxParam(int32_t resource, void *pOwner, DlgProc proc, intptr_t param)
{
    SDialog dialog;
    dialog.resource = resource;
    dialog.pOwner = pOwner;
    dialog.param = param;
    dialog.proc = proc;
    {
        std::lock_guard<std::mutex> guard(s_lock);
        auto it = s_templates.find(resource);
        if (it == s_templates.end() || !proc) {
            s_lastError = kErrorResourceNotFound;
            return -1;
        }
        const STemplate &tmpl = it->second;
        dialog.caption = Widen(tmpl.pszCaption);
        dialog.cx = tmpl.cx * kcPixelPerUnit;
        dialog.cy = tmpl.cy * kcPixelPerUnit;
        for (const SControlTemplate &ct : tmpl.controls) {
            SControl control;
            control.kind = ct.kind;
            control.text = Widen(ct.pszText);
            control.top = ct.y * kcPixelPerUnit;
            control.cx = ct.cx * kcPixelPerUnit;
            control.cy = ct.cy * kcPixelPerUnit;
            control.fVisible = !ct.fHidden;
            dialog.controls[ct.id] = control;
            if (ct.kind == ControlKind::DefaultButton)
                dialog.idDefault = ct.id;
        }
    }
    HDlg hdlg = &dialog;
    t_running.push_back(hdlg);
    proc(hdlg, kWmInitDialog, 0, param);
    // What a user would read, as the message-box stand-in does.
    for (const auto &[id, control] : hdlg->controls)
        if (!control.text.empty() &&
            (control.kind == ControlKind::Static || control.kind == ControlKind::Link))
            qv::LogChannel(
                "Dialog", "%d: %s", resource,
                qv::WideToMultiByte(control.text.data(), int(control.text.size()), qv::kcpUtf8).c_str());
    SEvent ev;
    while (!hdlg->fEnded && FNextEvent(&ev))
        Run(hdlg, proc, ev);
    // Nobody is left to answer: Enter presses the default button; a dialog that stays open
    // after that is closed through its close box.
    if (!hdlg->fEnded && hdlg->idDefault >= 0)
        Run(hdlg, proc, SEvent{SEvent::Command, hdlg->idDefault, {}});
    if (!hdlg->fEnded)
        Run(hdlg, proc, SEvent{SEvent::Close, 0, {}});
    if (!hdlg->fEnded)
        EndDialog(hdlg, 0);
    proc(hdlg, kWmDestroy, 0, 0);
    t_running.pop_back();
    {
        std::lock_guard<std::mutex> guard(s_lock);
        s_records.push_back(SRecord{resource, hdlg->caption, hdlg->result});
    }
    s_lastError = 0;
    return hdlg->result;
}

void EndDialog(HDlg hdlg, intptr_t result)
{
    if (!hdlg || hdlg->fEnded)
        return;
    hdlg->fEnded = true;
    hdlg->fTimer = false;
    hdlg->result = result;
}

uint32_t GetLastError()
{
    return s_lastError;
}

intptr_t GetParam(HDlg hdlg)
{
    return hdlg ? hdlg->param : 0;
}

void *GetOwner(HDlg hdlg)
{
    return hdlg ? hdlg->pOwner : nullptr;
}

int32_t GetResource(HDlg hdlg)
{
    return hdlg ? hdlg->resource : 0;
}

void SetCaption(HDlg hdlg, const std::u16string &caption)
{
    if (hdlg)
        hdlg->caption = caption;
}

std::u16string GetCaption(HDlg hdlg)
{
    return hdlg ? hdlg->caption : std::u16string();
}

bool SetItemText(HDlg hdlg, int32_t id, const std::u16string &text)
{
    SControl *pc = PControl(hdlg, id);
    if (pc)
        pc->text = text;
    return pc != nullptr;
}

std::u16string GetItemText(HDlg hdlg, int32_t id)
{
    const SControl *pc = PControl(hdlg, id);
    return pc ? pc->text : std::u16string();
}

// The check, show and enable states are plain flags of a control; one setter
// and one reader serve all three.
static bool FSetControlFlag(HDlg hdlg, int32_t id, bool SControl::*pf, bool f)
{
    SControl *pc = PControl(hdlg, id);
    if (pc)
        pc->*pf = f;
    return pc != nullptr;
}

static bool FControlFlag(HDlg hdlg, int32_t id, bool SControl::*pf)
{
    const SControl *pc = PControl(hdlg, id);
    return pc && pc->*pf;
}

bool CheckButton(HDlg hdlg, int32_t id, bool fChecked)
{
    return FSetControlFlag(hdlg, id, &SControl::fChecked, fChecked);
}

bool IsButtonChecked(HDlg hdlg, int32_t id)
{
    return FControlFlag(hdlg, id, &SControl::fChecked);
}

bool ShowItem(HDlg hdlg, int32_t id, bool fShow)
{
    return FSetControlFlag(hdlg, id, &SControl::fVisible, fShow);
}

bool IsItemVisible(HDlg hdlg, int32_t id)
{
    return FControlFlag(hdlg, id, &SControl::fVisible);
}

bool EnableItem(HDlg hdlg, int32_t id, bool fEnable)
{
    return FSetControlFlag(hdlg, id, &SControl::fEnabled, fEnable);
}

bool IsItemEnabled(HDlg hdlg, int32_t id)
{
    return FControlFlag(hdlg, id, &SControl::fEnabled);
}

bool SetItemImage(HDlg hdlg, int32_t id, const void *pvImage)
{
    SControl *pc = PControl(hdlg, id);
    if (pc)
        pc->pvImage = pvImage;
    return pc != nullptr;
}

bool SetFocus(HDlg hdlg, int32_t id)
{
    if (!PControl(hdlg, id))
        return false;
    hdlg->idFocus = id;
    return true;
}

int32_t GetFocus(HDlg hdlg)
{
    return hdlg ? hdlg->idFocus : 0;
}

bool GetItemTop(HDlg hdlg, int32_t id, int32_t *py)
{
    const SControl *pc = PControl(hdlg, id);
    if (pc && py)
        *py = pc->top;
    return pc != nullptr;
}

void GetSize(HDlg hdlg, int32_t *pcx, int32_t *pcy)
{
    if (pcx)
        *pcx = hdlg ? hdlg->cx : 0;
    if (pcy)
        *pcy = hdlg ? hdlg->cy : 0;
}

void SetSize(HDlg hdlg, int32_t cx, int32_t cy)
{
    if (!hdlg)
        return;
    hdlg->cx = cx;
    hdlg->cy = cy;
}

bool SetTimer(HDlg hdlg, uint32_t, uint32_t)
{
    if (!hdlg || hdlg->fEnded)
        return false;
    hdlg->fTimer = true;
    return true;
}

bool KillTimer(HDlg hdlg, uint32_t)
{
    if (!hdlg || !hdlg->fTimer)
        return false;
    hdlg->fTimer = false;
    return true;
}

bool HasTimer(HDlg hdlg)
{
    return hdlg && hdlg->fTimer;
}

bool MoveItemBy(HDlg hdlg, int32_t id, int32_t dy)
{
    SControl *pc = PControl(hdlg, id);
    if (pc)
        pc->top += dy;
    return pc != nullptr;
}

bool GetItemSize(HDlg hdlg, int32_t id, int32_t *pcx, int32_t *pcy)
{
    const SControl *pc = PControl(hdlg, id);
    if (pc && pcx)
        *pcx = pc->cx;
    if (pc && pcy)
        *pcy = pc->cy;
    return pc != nullptr;
}

bool SetItemSize(HDlg hdlg, int32_t id, int32_t cx, int32_t cy)
{
    SControl *pc = PControl(hdlg, id);
    if (pc) {
        pc->cx = cx;
        pc->cy = cy;
    }
    return pc != nullptr;
}

static SControl *PListControl(HDlg hdlg, int32_t id)
{
    SControl *pc = PControl(hdlg, id);
    return pc && (pc->kind == ControlKind::ComboBox || pc->kind == ControlKind::Tab) ? pc : nullptr;
}

bool ResetList(HDlg hdlg, int32_t id)
{
    SControl *pc = PListControl(hdlg, id);
    if (pc) {
        pc->items.clear();
        pc->selection = -1;
    }
    return pc != nullptr;
}

bool AddListText(HDlg hdlg, int32_t id, const std::u16string &text)
{
    SControl *pc = PListControl(hdlg, id);
    if (pc)
        pc->items.push_back(text);
    return pc != nullptr;
}

std::vector<std::u16string> ListTexts(HDlg hdlg, int32_t id)
{
    const SControl *pc = PListControl(hdlg, id);
    return pc ? pc->items : std::vector<std::u16string>();
}

bool SetSelection(HDlg hdlg, int32_t id, int32_t index)
{
    SControl *pc = PListControl(hdlg, id);
    if (!pc)
        return false;
    // As the system does, an index past the list selects nothing.
    pc->selection = index >= 0 && size_t(index) < pc->items.size() ? index : -1;
    return pc->selection == index;
}

int32_t GetSelection(HDlg hdlg, int32_t id)
{
    const SControl *pc = PListControl(hdlg, id);
    return pc ? pc->selection : -1;
}

bool SetTrackPosition(HDlg hdlg, int32_t id, int32_t pos)
{
    SControl *pc = PControl(hdlg, id);
    if (!pc || pc->kind != ControlKind::TrackBar)
        return false;
    pc->position = std::clamp(pos, 0, kTrackMax);
    return true;
}

int32_t GetTrackPosition(HDlg hdlg, int32_t id)
{
    const SControl *pc = PControl(hdlg, id);
    return pc && pc->kind == ControlKind::TrackBar ? pc->position : 0;
}

void SetProp(HDlg hdlg, const char *pszName, void *pv)
{
    if (hdlg && pszName)
        hdlg->props[pszName] = pv;
}

void *GetProp(HDlg hdlg, const char *pszName)
{
    if (!hdlg || !pszName)
        return nullptr;
    const auto it = hdlg->props.find(pszName);
    return it == hdlg->props.end() ? nullptr : it->second;
}

intptr_t SendMessage(HDlg hdlg, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    return hdlg && hdlg->proc ? hdlg->proc(hdlg, message, wParam, lParam) : 0;
}

static bool FTakesFocus(const SControl &c)
{
    return c.fVisible && c.fEnabled && c.kind != ControlKind::Static && c.kind != ControlKind::GroupBox &&
           c.kind != ControlKind::Icon;
}

void PressKey(HDlg hdlg, uint32_t vk, bool fShift)
{
    if (!hdlg || hdlg->fEnded)
        return;
    switch (vk) {
    case kVkReturn:
        if (hdlg->idDefault >= 0)
            SendMessage(hdlg, kWmCommand, uintptr_t(uint32_t(hdlg->idDefault)), 0);
        return;
    case kVkEscape:
        SendMessage(hdlg, kWmCommand, uintptr_t(kIdCancel), 0);
        return;
    case kVkTab: {
        std::vector<int32_t> ids;
        for (const auto &[id, c] : hdlg->controls)
            if (FTakesFocus(c))
                ids.push_back(id);
        if (ids.empty())
            return;
        auto it = std::find(ids.begin(), ids.end(), hdlg->idFocus);
        size_t i = it == ids.end() ? 0 : size_t(it - ids.begin());
        i = it == ids.end() ? (fShift ? ids.size() - 1 : 0)
                            : (fShift ? i + ids.size() - 1 : i + 1) % ids.size();
        hdlg->idFocus = ids[i];
        return;
    }
    case kVkLeft:
    case kVkUp:
    case kVkRight:
    case kVkDown: {
        const int32_t id = hdlg->idFocus;
        SControl *pc = PControl(hdlg, id);
        if (!pc)
            return;
        const bool fBack = vk == kVkLeft || vk == kVkUp;
        if (pc->kind == ControlKind::TrackBar) {
            SendMessage(hdlg, kWmHScroll, fBack ? kTbLineUp : kTbLineDown, id);
        } else if (pc->kind == ControlKind::ComboBox || pc->kind == ControlKind::Tab) {
            const int32_t next =
                std::clamp(pc->selection + (fBack ? -1 : 1), 0, int32_t(pc->items.size()) - 1);
            if (next == pc->selection || pc->items.empty())
                return;
            pc->selection = next;
            if (pc->kind == ControlKind::ComboBox)
                SendMessage(hdlg, kWmCommand, uintptr_t(uint32_t(id)) | (uintptr_t(kCbnSelChange) << 16), 0);
            else
                SendMessage(hdlg, kWmNotify, uintptr_t(uint32_t(id)), kTcnSelChange);
        }
        return;
    }
    default:
        return;
    }
}

HDlg ActiveDialog()
{
    return t_running.empty() ? nullptr : t_running.back();
}

void SetMessagePump(PfnPump pfn)
{
    s_pfnPump = pfn;
}

void ScriptEvents(const std::vector<SEvent> &aEvent)
{
    std::lock_guard<std::mutex> guard(s_lock);
    s_script.insert(s_script.end(), aEvent.begin(), aEvent.end());
}

std::vector<SRecord> Records()
{
    std::lock_guard<std::mutex> guard(s_lock);
    return s_records;
}

void Reset()
{
    std::lock_guard<std::mutex> guard(s_lock);
    s_script.clear();
    s_records.clear();
}

} // namespace dlg
