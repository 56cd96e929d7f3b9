#include "extern/qvapp/Src/qvsignedlib.h"

#include "extern/qvapp/Src/qvlog.h"
#include "extern/standin/modules/modules.h"
#include "extern/standin/wintrust/wintrust.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace qv {
namespace {

constexpr char kszChannel[] = "QvApp";
constexpr char kszPublisherKeyFile[] = "publisher.key";

// Closes the descriptor on every path.
struct SFile
{
    int fd = -1;
    explicit SFile(const std::string &path) : fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)) {}
    ~SFile()
    {
        if (fd >= 0)
            close(fd);
    }
    SFile(const SFile &) = delete;
    SFile &operator=(const SFile &) = delete;
};

// The full path of a library in the program's folder; empty when the name is not a plain file
// name (a path in it would let it point anywhere) or the result would not fit a path.
std::string PathInProgramFolder(const char *pszFileName)
{
    if (!pszFileName || !*pszFileName || std::strpbrk(pszFileName, "/\\") ||
        std::strcmp(pszFileName, "..") == 0 || std::strcmp(pszFileName, ".") == 0)
        return {};
    std::string path = modules::ProgramFolder() + pszFileName;
    return path.size() < PATH_MAX ? path : std::string();
}

// The publisher's key blob, read from the program's folder each time (it is configuration);
// false when the file is missing or is not exactly one key blob.
bool FReadPublisherKey(wintrust::KeyBlob *pkey)
{
    const std::string path = modules::ProgramFolder() + kszPublisherKeyFile;
    FILE *pf = std::fopen(path.c_str(), "rb");
    if (!pf) {
        LogChannel(kszChannel, "No publisher key \"%s\": signed libraries cannot be loaded.", path.c_str());
        return false;
    }
    pkey->assign(wintrust::kcbRsaKeyBlob + 1, 0);
    const size_t cb = std::fread(pkey->data(), 1, pkey->size(), pf);
    std::fclose(pf);
    if (cb != wintrust::kcbRsaKeyBlob) {
        LogChannel(kszChannel, "The publisher key \"%s\" is not a %zu-byte key blob.", path.c_str(),
                   wintrust::kcbRsaKeyBlob);
        return false;
    }
    pkey->resize(cb);
    return true;
}

// The first nested signature that verifies was made with the publisher's key.
bool FNestedIsPublisher(const wintrust::SVerifyResult &result)
{
    wintrust::KeyBlob keyPublisher;
    return !result.nested.empty() && FReadPublisherKey(&keyPublisher) &&
           result.nested.front() == keyPublisher;
}

// Both checks over the bytes of one open descriptor.
bool FVerifyOpened(int fd, const std::string &path)
{
    wintrust::SVerifyResult result;
    return wintrust::FVerifyFile(fd, path, &result) && result.fPrimaryValid && result.cSecondary == 1 &&
           FNestedIsPublisher(result);
}

} // namespace

bool FVerifyLibrarySignature(const char *pszFileName)
{
    const std::string path = PathInProgramFolder(pszFileName);
    if (path.empty())
        return false;
    SFile file(path);
    return file.fd >= 0 && FVerifyOpened(file.fd, path);
}

bool FCheckNestedSignaturePublisher(const char *pszFullPath)
{
    if (!pszFullPath || pszFullPath[0] != '/')
        return false;
    SFile file(pszFullPath);
    wintrust::SVerifyResult result;
    return file.fd >= 0 && wintrust::FVerifyFile(file.fd, pszFullPath, &result) && FNestedIsPublisher(result);
}

void *LoadSignedLibrary(const char *pszFileName)
{
    const std::string path = PathInProgramFolder(pszFileName);
    if (path.empty())
        return nullptr;
    SFile file(path);
    if (file.fd < 0 || !FVerifyOpened(file.fd, path))
        return nullptr;
    return modules::LoadOpened(file.fd, path);
}

} // namespace qv
