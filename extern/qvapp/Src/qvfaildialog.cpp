#include "extern/qvapp/Src/qvfaildialog.h"

#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvdxgi.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvtext.h"
#include "extern/standin/dxgi/dxgi.h"
#include "extern/standin/msgbox/msgbox.h"

#include <ctime>

namespace qv {
namespace {

// Headless, the dialog is the system's modal box: recorded, logged and answered with OK.
class QvFailDialogImpl final : public IQvFailDialog
{
public:
    int32_t ShowFailDialog(const std::string &message, void *pvExtra) override
    {
        return ShowFailDialogEx(message, std::string(), pvExtra, int64_t(std::time(nullptr)));
    }
    int32_t ShowFailMessage(const std::string &message) override { return ShowFailDialog(message, nullptr); }
    int32_t ShowFailDialogEx(const std::string &message, const std::string &details, void *,
                             int64_t) override;

private:
    bool m_fFailShowing = false;
};

int32_t QvFailDialogImpl::ShowFailDialogEx(const std::string &message, const std::string &details, void *,
                                           int64_t)
{
    m_fFailShowing = true;
    if (IQvDXGI *pdxgi = GetDXGI(); pdxgi && pdxgi->PSwapChain())
        pdxgi->PSwapChain()->SetFullscreenState(false, nullptr);
    IQvApp *papp = GetApp();
    std::string text = message;
    if (!details.empty())
        text += "\n\n" + details;
    const std::u16string wtext = MultiByteToWide(text.data(), int(text.size()));
    const int answer = msgbox::Show(papp ? papp->PWindowHandle() : nullptr, wtext.c_str(),
                                    papp ? papp->PszProductName() : u"", msgbox::kIconError);
    m_fFailShowing = false;
    return answer == msgbox::kIdCancel ? kFailDialogCancel : kFailDialogOk;
}

} // namespace

IQvFailDialog *NewFailDialog()
{
    return new QvFailDialogImpl;
}

} // namespace qv
