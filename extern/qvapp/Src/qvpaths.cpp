#include "extern/qvapp/Src/qvpaths.h"

#include "extern/qvapp/Src/qvtext.h"
#include "ne/core/servicelinks.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace qv {
namespace {

constexpr char kszHomeVariable[] = "QUILLMARCH_HOME";

// An environment value that names an absolute folder, else empty (XDG ignores relative ones).
std::string AbsoluteFromEnv(const char *pszName)
{
    const char *psz = std::getenv(pszName);
    return (psz && psz[0] == '/') ? std::string(psz) : std::string();
}

// The user's entry of the password database: its home folder or its name.
std::string PasswdField(bool fHome)
{
    long cbBuf = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(cbBuf > 0 ? size_t(cbBuf) : 16384);
    passwd pw{};
    passwd *ppw = nullptr;
    if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &ppw) != 0 || !ppw)
        return {};
    const char *psz = fHome ? ppw->pw_dir : ppw->pw_name;
    return psz ? std::string(psz) : std::string();
}

std::string HomeFolder()
{
    std::string home = AbsoluteFromEnv("HOME");
    return home.empty() ? PasswdField(true) : home;
}

std::string XdgFolder(const char *pszVariable, const char *pszBelowHome)
{
    std::string folder = AbsoluteFromEnv(pszVariable);
    if (!folder.empty())
        return folder;
    std::string home = HomeFolder();
    return home.empty() ? home : home + "/" + pszBelowHome;
}

// The core finds its per-user data through this record; it is linked before main.
const bool s_fLinkedToCore = [] {
    g_userrootlinks.pfnDataRoot = [] { return UserRoot(UserRootk::Data); };
    return true;
}();

} // namespace

std::string UserRoot(UserRootk rootk)
{
    const char *pszHome = std::getenv(kszHomeVariable);
    if (pszHome && pszHome[0]) {
        std::string root = pszHome;
        switch (rootk) {
        case UserRootk::Documents:
            return root + "/documents";
        case UserRootk::Data:
            return root + "/data";
        case UserRootk::Config:
            return root + "/config";
        }
    }
    switch (rootk) {
    case UserRootk::Documents:
        return XdgFolder("XDG_DOCUMENTS_DIR", "Documents");
    case UserRootk::Data:
        return XdgFolder("XDG_DATA_HOME", ".local/share");
    case UserRootk::Config:
        return XdgFolder("XDG_CONFIG_HOME", ".config");
    }
    return {};
}

bool FEnsureFolder(const std::string &path)
{
    if (path.empty())
        return false;
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return std::filesystem::is_directory(path, ec);
}

std::string ProductDocumentsFolderPath()
{
    const std::string root = UserRoot(UserRootk::Documents);
    return root.empty() ? root : root + "/" + kszProductFolderName + "/";
}

std::string ProductDocumentsFolder()
{
    std::string folder = ProductDocumentsFolderPath();
    return FEnsureFolder(folder) ? folder : std::string();
}

std::string CurrentUserName()
{
    std::string name = PasswdField(false);
    if (!name.empty())
        return name;
    const char *psz = std::getenv("USER");
    return psz ? std::string(psz) : std::string();
}

std::u16string ReplaceUserNameInPath(const std::u16string &path, const std::u16string &userName)
{
    return WReplaceAllNoCase(path, userName, u"<username>");
}

std::u16string ReplaceUserNameInPath(const std::u16string &path)
{
    const std::string name = CurrentUserName();
    return ReplaceUserNameInPath(path, MultiByteToWide(name.data(), int(name.size())));
}

std::string MaskedPath(const std::string &path)
{
    const std::u16string masked = ReplaceUserNameInPath(MultiByteToWide(path.data(), int(path.size())));
    return WideToMultiByte(masked.data(), int(masked.size()), kcpUtf8);
}

} // namespace qv
