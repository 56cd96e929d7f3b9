#include "extern/qvapp/Src/qvconfigdialog_impl.h"
#include "extern/qvapp/Src/qvgraphicsconfig.h"
#include "extern/standin/dialog/dialog.h"

#include <algorithm>
#include <cstdio>

namespace qv {
namespace {

std::u16string Decimal(int32_t value)
{
    char sz[16];
    std::snprintf(sz, sizeof(sz), "%i", value);
    return std::u16string(sz, sz + std::char_traits<char>::length(sz));
}

// A check box over a toggle.
class OptionBool final : public IQvConfigDialogOption
{
public:
    using IQvConfigDialogOption::IQvConfigDialogOption;

    void Refresh() override
    {
        dlg::SetItemText(PDialogWindow(), m_key, m_caption);
        dlg::CheckButton(PDialogWindow(), m_key, GetValue());
    }
    void Update() override
    {
        RunHook();
        dlg::CheckButton(PDialogWindow(), m_key, GetValue());
    }
    void OnClicked() override { SetValue(dlg::IsButtonChecked(PDialogWindow(), m_key) ? 1 : 0); }

private:
    std::vector<int32_t> ControlIds() const override { return {m_key}; }
    bool GetValue() const { return PcOptionCurrent(m_def, *PConfig()) != 0; }
    void SetValue(int32_t value) { m_def.Set(PConfig(), value); }
};

// A drop-down list over a choice list.
class OptionEnum final : public IQvConfigDialogOption
{
public:
    OptionEnum(QvConfigDialogImpl *pdialog, int32_t key, const SQvPcOptionDef &def, int32_t page,
               Hook onChange, Hook afterList)
        : IQvConfigDialogOption(pdialog, key, def, page, std::move(onChange)),
          m_afterList(std::move(afterList))
    {
    }

    void Refresh() override
    {
        dlg::SetItemText(PDialogWindow(), m_def.labelId, m_caption);
        dlg::ResetList(PDialogWindow(), m_key);
        std::vector<std::u16string> choices;
        int32_t current = 0;
        m_def.GetChoices(*PConfig(), false, &choices, &current);
        for (const std::u16string &text : choices)
            dlg::AddListText(PDialogWindow(), m_key, text);
        dlg::SetSelection(PDialogWindow(), m_key, current);
        if (m_afterList)
            m_afterList(m_pdialog);
    }
    void Update() override
    {
        RunHook();
        dlg::SetSelection(PDialogWindow(), m_key, PcOptionCurrent(m_def, *PConfig()));
    }
    void OnThumbPosition(int32_t pos) override { m_def.Set(PConfig(), pos); }
    void OnSelChange() override { m_def.Set(PConfig(), dlg::GetSelection(PDialogWindow(), m_key)); }
    void OnClicked() override { OnSelChange(); }

private:
    std::vector<int32_t> ControlIds() const override { return {m_key, m_def.labelId}; }
    Hook m_afterList;
};

// A track bar over a slider: positions 0..100 whatever the raw scale.
class OptionSlider final : public IQvConfigDialogOption
{
public:
    using IQvConfigDialogOption::IQvConfigDialogOption;

    void Refresh() override
    {
        dlg::SetItemText(PDialogWindow(), m_def.labelId, m_caption);
        ShowValue();
    }
    void Update() override
    {
        RunHook();
        ShowValue();
    }
    void OnThumbPosition(int32_t pos) override { SetValue(pos); }
    void Increment() override { StepUp(); }
    void Decrement() override { StepDown(); }

private:
    std::vector<int32_t> ControlIds() const override { return {m_key, m_def.labelId, m_def.valueTextId}; }
    int32_t Scale() const { return PcOptionRawScale(m_key) / dlg::kTrackMax; }
    int32_t GetValue() const
    {
        return PcOptionDisplayedValue(m_key, m_def, *PConfig(), PcOptionCurrent(m_def, *PConfig()));
    }
    int32_t GetPosition() const { return PcOptionCurrent(m_def, *PConfig()) / Scale(); }
    void SetValue(int32_t pos) { m_def.Set(PConfig(), pos * Scale()); }
    void StepUp()
    {
        if (m_def.Increase)
            m_def.Increase(PConfig());
    }
    void StepDown()
    {
        if (m_def.Decrease)
            m_def.Decrease(PConfig());
    }
    void ShowValue()
    {
        dlg::SetTrackPosition(PDialogWindow(), m_key, GetPosition());
        dlg::SetItemText(PDialogWindow(), m_def.valueTextId, Decimal(GetValue()));
    }
};

} // namespace

std::u16string GetCaption(const SQvPcOptionDef &def, bool fUpper)
{
    return PcOptionText(def.nameKey, fUpper);
}

IQvConfigDialogOption::IQvConfigDialogOption(QvConfigDialogImpl *pdialog, int32_t key,
                                             const SQvPcOptionDef &def, int32_t page, Hook onChange)
    : m_pdialog(pdialog), m_fPresent(def.FIsPresent && def.FIsPresent()), m_key(key), m_page(page),
      m_onChange(std::move(onChange)), m_def(def)
{
    if (m_fPresent)
        m_caption = GetCaption(def, false);
}

bool IQvConfigDialogOption::OwnsControl(int32_t id) const
{
    const std::vector<int32_t> ids = ControlIds();
    return id != 0 && std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool IQvConfigDialogOption::FIsEnabled() const
{
    return !m_def.FIsEnabled || m_def.FIsEnabled(*PConfig());
}

void IQvConfigDialogOption::ShowForPage(int32_t page)
{
    const bool fShow = page == m_page && m_fPresent;
    for (int32_t id : ControlIds())
        dlg::ShowItem(PDialogWindow(), id, fShow);
}

void IQvConfigDialogOption::EnableControls()
{
    const bool fEnable = FIsEnabled();
    for (int32_t id : ControlIds())
        dlg::EnableItem(PDialogWindow(), id, fEnable);
}

void IQvConfigDialogOption::MoveBy(int32_t dy)
{
    if (m_page == 0)
        return;
    for (int32_t id : ControlIds())
        dlg::MoveItemBy(PDialogWindow(), id, dy);
}

dlg::SDialog *IQvConfigDialogOption::PDialogWindow() const
{
    return m_pdialog->PDialogWindow();
}

SQvGraphicsConfig *IQvConfigDialogOption::PConfig() const
{
    return m_pdialog->PConfig();
}

void IQvConfigDialogOption::RunHook()
{
    if (m_onChange)
        m_onChange(m_pdialog);
}

std::unique_ptr<IQvConfigDialogOption> NewConfigDialogOption(QvConfigDialogImpl *pdialog, int32_t key,
                                                             const SQvPcOptionDef &def, int32_t page,
                                                             IQvConfigDialogOption::Hook onChange,
                                                             IQvConfigDialogOption::Hook afterList)
{
    switch (def.kind) {
    case kPcOptionChoice:
        return std::make_unique<OptionEnum>(pdialog, key, def, page, std::move(onChange),
                                            std::move(afterList));
    case kPcOptionSlider:
        return std::make_unique<OptionSlider>(pdialog, key, def, page, std::move(onChange));
    case kPcOptionToggle:
        return std::make_unique<OptionBool>(pdialog, key, def, page, std::move(onChange));
    default:
        return nullptr; // other kinds make no widget
    }
}

} // namespace qv
