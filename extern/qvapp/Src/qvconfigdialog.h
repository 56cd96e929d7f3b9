#pragma once

#include <cstdint>

// The options dialog (service slot 28): a modal dialog with a Display and a Graphics page that
// edits a copy of a configuration record. One control per option definition; every value is
// read and written through its definition. Main thread (the launcher's, or the game window's
// message handling).
namespace qv {

struct SQvGraphicsConfig;
class IQvResourceLoader;

constexpr int32_t kidConfigDialog = 1001;
constexpr int32_t kidConfigHeader = 1003;
constexpr int32_t kidConfigTabs = 1006;
constexpr int32_t kidConfigReset = 1008;
constexpr int32_t kidConfigLine = 1018;
// Posted by the launcher's pad navigation to step the dialog's tabs; wParam +1 or -1.
constexpr uint32_t kWmLauncherCycleTab = 0x0510;

class IQvConfigDialog
{
public:
    // Deletes the option widgets.
    virtual ~IQvConfigDialog() = default;
    // Edits a copy of *pconfig; on OK the copy is written back and the result is true, on
    // Cancel the record is left as it was. pvParent: the owner window, may be null.
    virtual bool Show(SQvGraphicsConfig *pconfig, void *pvParent) = 0;
    // Re-reads every control after the preset changed the record; only while the dialog runs.
    virtual void RefreshAfterPresetChange() = 0;
};

IQvConfigDialog *NewConfigDialog(IQvResourceLoader *ploader);

} // namespace qv
