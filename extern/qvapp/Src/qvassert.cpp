#include "extern/qvapp/Src/qvassert.h"

#include "extern/qvapp/Src/qvfaildialog.h"
#include "extern/qvapp/Src/qvlog.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <unistd.h>

namespace qv {
namespace {

constexpr size_t kcchFileName = 255;
constexpr size_t kcchText = 2047;

class QvAssertImpl final : public IQvAssert
{
public:
    QvAssertImpl(IQvLog *plog, IQvFailDialog *pfailDialog) : m_plog(plog), m_pfailDialog(pfailDialog) {}

    void SetHandler(IQvAssertHandler *phandler) override { m_phandler = phandler; }

    int32_t Report(const char *pszPath, int32_t line, const char *pszExpression,
                   SQvAssertSite **ppsite) override
    {
        SQvAssertSite siteLocal{};
        SQvAssertSite *psite = &siteLocal;
        if (ppsite) {
            if (!*ppsite)
                *ppsite = new (std::nothrow) SQvAssertSite{};
            if (*ppsite)
                psite = *ppsite;
        }
        ++psite->hitCount;

        const char *pszFile = pszPath ? pszPath : "";
        if (const char *pchSlash = std::strrchr(pszFile, '\\'))
            pszFile = pchSlash + 1;
        char szFile[kcchFileName + 1];
        std::snprintf(szFile, sizeof(szFile), "%s", pszFile);
        char szText[kcchText + 1];
        std::snprintf(szText, sizeof(szText), "\"%s\" (%s:%i)", pszExpression ? pszExpression : "", szFile,
                      line);

        int32_t result = kAssertBreak;
        if (psite->ignoreAll) {
            ++psite->ignoreCount;
            result = kAssertIgnoreAlways;
        } else if (m_phandler) {
            result = m_phandler->OnAssert(szText);
            if (result == kAssertIgnoreOnce || result == kAssertIgnoreAlways)
                ++psite->ignoreCount;
            if (result == kAssertIgnoreAlways)
                psite->ignoreAll = true;
        } else {
            const int32_t answer =
                m_pfailDialog ? m_pfailDialog->ShowAssertDialog(szText) : kAssertResultBreak;
            switch (answer) {
            case kAssertResultExit:
                _exit(kExitCodeAssertExit);
            case kAssertResultIgnore:
                ++psite->ignoreCount;
                result = kAssertIgnoreOnce;
                break;
            case kAssertResultIgnoreAlways:
                ++psite->ignoreCount;
                psite->ignoreAll = true;
                result = kAssertIgnoreAlways;
                break;
            default:
                result = kAssertBreak;
                break;
            }
        }
        if (m_plog)
            m_plog->Log("Assert", "%s (hitCount %d ignoreCount %d ignoreAll %s)", szText,
                        int(psite->hitCount), int(psite->ignoreCount), psite->ignoreAll ? "yes" : "no");
        return result;
    }

private:
    IQvLog *m_plog;               // not owned
    IQvFailDialog *m_pfailDialog; // not owned
    IQvAssertHandler *m_phandler = nullptr;
};

} // namespace

IQvAssert *NewAssert(IQvLog *plog, IQvFailDialog *pfailDialog)
{
    return new QvAssertImpl(plog, pfailDialog);
}

} // namespace qv
