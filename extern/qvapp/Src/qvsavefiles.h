#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The file operations the save service is built from, one step each, so that every step can
// fail on its own (tests put a fault-injecting layer here). Every operation returns 0 or the
// system's error code (errno). Paths are UTF-8. Any thread.
namespace qv {

constexpr int kSaveErrNotFound = 2; // the "no such file" code, as logged

struct SQvFileStat
{
    bool fDirectory = false;
    uint64_t cb = 0;
    uint64_t created = 0;  // seconds since 1970-01-01 UTC, 0 when unknown
    uint64_t modified = 0; // seconds since 1970-01-01 UTC
};

struct SQvFolderEntry
{
    std::string name;
    SQvFileStat stat;
};

class IQvSaveFileSystem
{
public:
    virtual ~IQvSaveFileSystem() = default;
    virtual int Stat(const std::string &path, SQvFileStat *pstat) = 0;
    // Creates or truncates for writing, shared with nobody else of this process.
    virtual int OpenForWrite(const std::string &path, int *pfd) = 0;
    virtual int OpenForRead(const std::string &path, int *pfd) = 0;
    virtual int Write(int fd, const void *pv, uint64_t cb, uint64_t *pcbWritten) = 0;
    virtual int Read(int fd, void *pv, uint64_t cb, uint64_t *pcbRead) = 0;
    virtual int Size(int fd, int64_t *pcb) = 0;
    // Makes the file's bytes durable.
    virtual int Flush(int fd) = 0;
    virtual int Close(int fd) = 0;
    // Atomic; with fReplace false an existing target makes it fail.
    virtual int Rename(const std::string &from, const std::string &to, bool fReplace) = 0;
    virtual int Remove(const std::string &path) = 0;
    // Makes the folder's entries (renames, new names) durable.
    virtual int FlushFolder(const std::string &folder) = 0;
    virtual int MakeFolders(const std::string &path) = 0;
    // Every entry but "." and "..", in the order the system gives them.
    virtual int List(const std::string &folder, std::vector<SQvFolderEntry> *pentries) = 0;
};

// The host's files.
IQvSaveFileSystem *PSystemSaveFiles();

} // namespace qv
