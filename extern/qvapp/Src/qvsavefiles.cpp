#include "extern/qvapp/Src/qvsavefiles.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {
namespace {

int ErrorNow()
{
    return errno ? errno : EIO;
}

// Moves all cb bytes through read or write, resuming after interruptions; stops early at the
// end of a file (the count tells) or at an error.
template <class TBuffer, class TIo> int TransferAll(TBuffer *pb, uint64_t cb, uint64_t *pcbDone, TIo io)
{
    *pcbDone = 0;
    while (*pcbDone < cb) {
        const ssize_t c = io(pb + *pcbDone, size_t(cb - *pcbDone));
        if (c < 0 && errno == EINTR)
            continue;
        if (c <= 0)
            return c < 0 ? ErrorNow() : 0;
        *pcbDone += uint64_t(c);
    }
    return 0;
}

class CSystemSaveFiles final : public IQvSaveFileSystem
{
public:
    int Stat(const std::string &path, SQvFileStat *pstat) override
    {
        struct statx sx = {};
        if (statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
            return ErrorNow();
        pstat->fDirectory = S_ISDIR(sx.stx_mode);
        pstat->cb = sx.stx_size;
        pstat->modified = uint64_t(sx.stx_mtime.tv_sec);
        pstat->created = (sx.stx_mask & STATX_BTIME) ? uint64_t(sx.stx_btime.tv_sec) : pstat->modified;
        return 0;
    }
    int OpenForWrite(const std::string &path, int *pfd) override
    {
        *pfd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        return *pfd < 0 ? ErrorNow() : 0;
    }
    int OpenForRead(const std::string &path, int *pfd) override
    {
        *pfd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (*pfd < 0)
            return ErrorNow();
        struct stat st = {};
        if (fstat(*pfd, &st) == 0 && S_ISDIR(st.st_mode)) {
            close(*pfd);
            *pfd = -1;
            return EISDIR;
        }
        return 0;
    }
    int Write(int fd, const void *pv, uint64_t cb, uint64_t *pcbWritten) override
    {
        return TransferAll(static_cast<const char *>(pv), cb, pcbWritten,
                           [fd](const char *pb, size_t c) { return write(fd, pb, c); });
    }
    int Read(int fd, void *pv, uint64_t cb, uint64_t *pcbRead) override
    {
        return TransferAll(static_cast<char *>(pv), cb, pcbRead,
                           [fd](char *pb, size_t c) { return read(fd, pb, c); });
    }
    int Size(int fd, int64_t *pcb) override
    {
        struct stat st = {};
        if (fstat(fd, &st) != 0)
            return ErrorNow();
        *pcb = int64_t(st.st_size);
        return 0;
    }
    int Flush(int fd) override { return fsync(fd) == 0 ? 0 : ErrorNow(); }
    int Close(int fd) override { return close(fd) == 0 ? 0 : ErrorNow(); }
    int Rename(const std::string &from, const std::string &to, bool fReplace) override
    {
        if (fReplace)
            return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : ErrorNow();
        return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0
                                                                                              : ErrorNow();
    }
    int Remove(const std::string &path) override { return unlink(path.c_str()) == 0 ? 0 : ErrorNow(); }
    int FlushFolder(const std::string &folder) override
    {
        const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return ErrorNow();
        const int err = fsync(fd) == 0 ? 0 : ErrorNow();
        close(fd);
        return err;
    }
    int MakeFolders(const std::string &path) override
    {
        std::error_code ec;
        std::filesystem::create_directories(path, ec);
        return ec ? ec.value() : 0;
    }
    int List(const std::string &folder, std::vector<SQvFolderEntry> *pentries) override
    {
        DIR *pdir = opendir(folder.c_str());
        if (!pdir)
            return ErrorNow();
        errno = 0;
        while (dirent *pentry = readdir(pdir)) {
            const std::string name = pentry->d_name;
            if (name == "." || name == "..")
                continue;
            SQvFolderEntry entry;
            entry.name = name;
            if (Stat(folder + name, &entry.stat) == 0)
                pentries->push_back(entry);
            errno = 0;
        }
        const int err = errno;
        closedir(pdir);
        return err;
    }
};

} // namespace

IQvSaveFileSystem *PSystemSaveFiles()
{
    static CSystemSaveFiles s_files;
    return &s_files;
}

} // namespace qv
