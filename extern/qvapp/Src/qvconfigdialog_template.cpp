#include "extern/qvapp/Src/qvconfigdialog_impl.h"
#include "extern/standin/dialog/dialog.h"

namespace qv {
namespace {

using dlg::ControlKind;

constexpr int32_t kcxLabelDisplay = 120;
constexpr int32_t kcxLabelSlider = 110;

// x, y of an option control; the label's x; a slider's value x.
struct SPlace
{
    int32_t key;
    ControlKind kind;
    int32_t x, y, xLabel, xValue, cx;
};

constexpr SPlace kaPlace[] = {
    {2001, ControlKind::ComboBox, 137, 57, 12, 0, 0},
    {2003, ControlKind::ComboBox, 137, 73, 12, 0, 0},
    {2005, ControlKind::ComboBox, 137, 89, 12, 0, 0},
    {2040, ControlKind::ComboBox, 137, 105, 12, 0, 0},
    {2011, ControlKind::TrackBar, 132, 126, 12, 239, 0},
    {2018, ControlKind::TrackBar, 132, 151, 12, 239, 0},
    {2021, ControlKind::TrackBar, 132, 167, 12, 239, 0},
    {2017, ControlKind::CheckBox, 12, 139, 0, 0, 134},
    {2026, ControlKind::ComboBox, 385, 57, 260, 0, 0},
    {2028, ControlKind::ComboBox, 385, 73, 260, 0, 0},
    {2024, ControlKind::ComboBox, 385, 105, 260, 0, 0},
    {2042, ControlKind::ComboBox, 385, 137, 260, 0, 0},
    {2044, ControlKind::ComboBox, 385, 153, 260, 0, 0},
    {2030, ControlKind::ComboBox, 385, 169, 260, 0, 0},
    {2007, ControlKind::ComboBox, 385, 185, 260, 0, 0},
    {2009, ControlKind::ComboBox, 385, 201, 260, 0, 0},
    {2037, ControlKind::TrackBar, 380, 87, 260, 487, 0},
    {3001, ControlKind::ComboBox, 137, 243, 12, 0, 0},
    {3003, ControlKind::ComboBox, 137, 277, 12, 0, 0},
    {3005, ControlKind::ComboBox, 137, 293, 12, 0, 0},
    {3007, ControlKind::ComboBox, 137, 309, 12, 0, 0},
    {3011, ControlKind::ComboBox, 137, 341, 12, 0, 0},
    {3013, ControlKind::ComboBox, 137, 357, 12, 0, 0},
    {3034, ControlKind::ComboBox, 137, 373, 12, 0, 0},
    {3017, ControlKind::ComboBox, 137, 373, 12, 0, 0},
    {3019, ControlKind::ComboBox, 137, 389, 12, 0, 0},
    {3023, ControlKind::ComboBox, 137, 405, 12, 0, 0},
    {3025, ControlKind::ComboBox, 137, 421, 12, 0, 0},
    {3036, ControlKind::ComboBox, 137, 421, 12, 0, 0},
    {3021, ControlKind::ComboBox, 137, 437, 12, 0, 0},
    {5004, ControlKind::TrackBar, 380, 323, 260, 487, 0},
    {5001, ControlKind::TrackBar, 380, 339, 260, 487, 0},
    {5007, ControlKind::TrackBar, 380, 355, 260, 487, 0},
    {5014, ControlKind::TrackBar, 380, 371, 260, 487, 0},
    {5013, ControlKind::CheckBox, 260, 415, 0, 0, 122},
    {3031, ControlKind::CheckBox, 385, 405, 0, 0, 107},
    {5012, ControlKind::CheckBox, 385, 415, 0, 0, 107},
    {5011, ControlKind::CheckBox, 385, 425, 0, 0, 107},
};

} // namespace

void RegisterConfigDialogTemplate()
{
    dlg::STemplate tmpl{"Options",
                        510,
                        354,
                        {
                            {ControlKind::Icon, kidConfigHeader, "", 0, 0, 300, 31},
                            {ControlKind::Tab, kidConfigTabs, "", 6, 40, 499, 224},
                            {ControlKind::Static, kidConfigLine, "", 254, 56, 1, 204},
                            {ControlKind::Button, kidConfigReset, "Reset", 6, 268, 100, 14},
                            {ControlKind::DefaultButton, dlg::kIdOk, "OK", 400, 268, 50, 14},
                            {ControlKind::Button, dlg::kIdCancel, "Cancel", 454, 268, 50, 14},
                        }};
    // The label and value texts are placeholders the dialog overwrites.
    for (const SPlace &p : kaPlace) {
        switch (p.kind) {
        case ControlKind::ComboBox:
            tmpl.controls.push_back({ControlKind::ComboBox, p.key, "", p.x, p.y, 111, 144});
            tmpl.controls.push_back(
                {ControlKind::Static, p.key + 1, "", p.xLabel, p.y + 2, kcxLabelDisplay, 8});
            break;
        case ControlKind::TrackBar:
            tmpl.controls.push_back({ControlKind::TrackBar, p.key, "", p.x, p.y, 107, 15});
            tmpl.controls.push_back(
                {ControlKind::Static, p.key + 1, "", p.xLabel, p.y + 4, kcxLabelSlider, 8});
            tmpl.controls.push_back({ControlKind::Static, p.key + 2, "", p.xValue, p.y + 4, 13, 8});
            break;
        default:
            tmpl.controls.push_back({ControlKind::CheckBox, p.key, "", p.x, p.y, p.cx, 10});
            break;
        }
    }
    dlg::RegisterTemplate(kidConfigDialog, tmpl);
}

} // namespace qv
