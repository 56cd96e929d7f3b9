#include "extern/standin/dialog/dialog.h"

#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvtext.h"

#include <deque>
#include <map>
#include <mutex>

namespace dlg {

constexpr int32_t kcPixelPerUnit = 2;

struct SControl
{
    ControlKind kind;
    std::u16string text;
    int32_t top; // pixels
    bool fChecked = false;
    bool fVisible = true;
    bool fEnabled = true;
    const void *pvImage = nullptr;
};

struct SDialog
{
    int32_t resource;
    void *pOwner;
    intptr_t param;
    std::u16string caption;
    std::map<int32_t, SControl> controls;
    int32_t idDefault = -1;
    int32_t idFocus = 0;
    int32_t cx, cy; // pixels
    bool fTimer = false;
    bool fEnded = false;
    intptr_t result = 0;
};

namespace {

std::mutex s_lock; // guards the templates, the script and the record
std::map<int32_t, STemplate> s_templates;
std::deque<SEvent> s_script;
std::vector<SRecord> s_records;
thread_local uint32_t s_lastError = 0;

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
    SDialog dialog{resource, pOwner, param, {}, {}, -1, 0, 0, 0, false, false, 0};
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
            SControl control{ct.kind, Widen(ct.pszText), ct.y * kcPixelPerUnit};
            control.fVisible = !ct.fHidden;
            dialog.controls[ct.id] = control;
            if (ct.kind == ControlKind::DefaultButton)
                dialog.idDefault = ct.id;
        }
    }
    HDlg hdlg = &dialog;
    proc(hdlg, kWmInitDialog, 0, param);
    // What a user would read, as the message-box stand-in does.
    for (const auto &[id, control] : hdlg->controls)
        if (!control.text.empty() && (control.kind == ControlKind::Static || control.kind == ControlKind::Link))
            qv::LogChannel("Dialog", "%d: %s", resource,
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
