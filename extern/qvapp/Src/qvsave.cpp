#include "extern/qvapp/Src/qvsave.h"

#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvpaths.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvtext.h"

#include <climits>
#include <mutex>

namespace qv {
namespace {

constexpr char kszChannel[] = "QvSave";

class QvSaveImpl final : public IQvSave
{
public:
    bool Init() override;
    void GetSaveFolder(std::string *pOut) override { *pOut = m_folder; }
    void SetAcceptWrites(bool fAccept) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_fAcceptWrites = fAccept;
    }
    bool FAcceptsWrites() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_fAcceptWrites;
    }
    bool FHasPendingWrites() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_cPending > 0;
    }

private:
    std::string m_folder; // main thread
    std::mutex m_lock;    // guards the write state below
    bool m_fAcceptWrites = true;
    int m_cPending = 0; // writes queued and not finished; no writer exists yet
};

bool QvSaveImpl::Init()
{
    m_folder.clear();
    IQvApp *papp = GetApp();
    const char16_t *pwszDocuments = papp ? papp->PszDocumentsFolder() : u"";
    const std::u16string documents = pwszDocuments ? pwszDocuments : u"";
    if (documents.empty()) {
        LogChannel(kszChannel, "No documents folder for the save folder.");
        return false;
    }
    // The Steam user's own sub-folder joins once the Steam service exists.
    const std::string folder = WideToMultiByte(documents.data(), int(documents.size()), kcpUtf8);
    if (folder.size() >= PATH_MAX)
        return false;
    m_folder = folder;
    return FEnsureFolder(m_folder);
}

} // namespace

IQvSave *NewSave()
{
    return new QvSaveImpl;
}

} // namespace qv
