#pragma once

#include "extern/qvapp/Src/qvconfigdialog.h"
#include "extern/qvapp/Src/qvpcoptions.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dlg {
struct SDialog;
}
namespace gdi {
struct SObject;
}

// The options dialog's object and its option widgets, private to its files.
namespace qv {

class QvConfigDialogImpl;

// One control group bound to an option definition. The definition is the one the widget was
// made from, so every lookup succeeds.
class IQvConfigDialogOption
{
public:
    using Hook = std::function<void(QvConfigDialogImpl *)>;

    IQvConfigDialogOption(QvConfigDialogImpl *pdialog, int32_t key, const SQvPcOptionDef &def, int32_t page,
                          Hook onChange);
    virtual ~IQvConfigDialogOption() = default;

    bool OwnsControl(int32_t id) const;
    bool FIsEnabled() const;
    virtual void Refresh() = 0;
    // Runs the change hook, then shows the value again.
    virtual void Update() = 0;
    void ShowForPage(int32_t page);
    void EnableControls();
    void MoveBy(int32_t dy);
    virtual void OnThumbPosition(int32_t) {}
    virtual void OnSelChange() {}
    virtual void OnClicked() {}
    virtual void Increment() {}
    virtual void Decrement() {}

    int32_t Key() const { return m_key; }
    bool FPresent() const { return m_fPresent; }
    const std::u16string &Caption() const { return m_caption; }

protected:
    // The control ids: the key first, then a label and a slider's value text.
    virtual std::vector<int32_t> ControlIds() const = 0;
    dlg::SDialog *PDialogWindow() const;
    SQvGraphicsConfig *PConfig() const;
    void RunHook();

    QvConfigDialogImpl *m_pdialog;
    bool m_fPresent;
    int32_t m_key;
    std::u16string m_caption;
    int32_t m_page;
    Hook m_onChange;
    const SQvPcOptionDef &m_def;
};

std::unique_ptr<IQvConfigDialogOption> NewConfigDialogOption(QvConfigDialogImpl *pdialog, int32_t key,
                                                             const SQvPcOptionDef &def, int32_t page,
                                                             IQvConfigDialogOption::Hook onChange,
                                                             IQvConfigDialogOption::Hook afterList);

// The caption of a definition: the upper-case variant when asked and present, else the name.
std::u16string GetCaption(const SQvPcOptionDef &def, bool fUpper);

class QvConfigDialogImpl final : public IQvConfigDialog
{
public:
    explicit QvConfigDialogImpl(IQvResourceLoader *ploader);
    bool Show(SQvGraphicsConfig *pconfig, void *pvParent) override;
    void RefreshAfterPresetChange() override;

    // The first widget owning the control: Refresh, then Update.
    void RefreshOption(int32_t id);
    void RefreshAll();
    void ShowPage(int32_t page);

    SQvGraphicsConfig *PConfig() const { return m_pconfig; }
    dlg::SDialog *PDialogWindow() const { return m_hdlg; }
    const std::vector<std::unique_ptr<IQvConfigDialogOption>> &Options() const { return m_options; }

    static intptr_t ConfigDialogProc(dlg::SDialog *hdlg, uint32_t message, uintptr_t wParam, intptr_t lParam);

private:
    void AddOptions(const QvPcOptionMap &map, int32_t page);
    void InitConfigDialog(dlg::SDialog *hdlg);
    IQvConfigDialogOption *POwner(int32_t id) const;
    void CommonTail(IQvConfigDialogOption *poption);
    void Reset();

    IQvResourceLoader *m_ploader;
    SQvGraphicsConfig *m_pconfig = nullptr; // the working record, only while Show runs
    dlg::SDialog *m_hdlg = nullptr;
    void *m_pvParent = nullptr;
    gdi::SObject *m_headerBitmap = nullptr;
    std::vector<std::unique_ptr<IQvConfigDialogOption>> m_options;
};

void RegisterConfigDialogTemplate();

} // namespace qv
