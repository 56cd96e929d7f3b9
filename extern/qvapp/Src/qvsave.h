#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The save-file service (service slot 33): save files as plain files in the user's save folder
// (per Steam user, else a shared "Saves/" folder). A file is replaced through a flushed ".part"
// file and an ".old" copy, so every read finds the whole previous or the whole new save. Names
// are plain file names: a separator, "..", or a root is refused. Changes are gated by an
// allowed switch and nested batches that also bracket Steam Cloud write batches.
// Any thread may save; the lock guards the batch state, a second lock serialises the file steps.
namespace qv {

// Result codes of the file operations.
enum QvSaveResult : uint32_t
{
    kSaveDone = 0,
    kSaveBadArgument = 1, // also data too large, path too long or a refused name
    kSaveNotActive = 2,
    kSaveNotAllowed = 3, // reads: the file does not exist
    kSaveFailed = 4,     // reads: the file does not fit the buffer
    kSaveReadError = 5,
};
constexpr uint32_t kSaveNotFound = kSaveNotAllowed;

struct SaveFileInfo
{
    std::string name;
    uint64_t created = 0;  // seconds since 1970-01-01 UTC, 0 when unknown
    uint64_t modified = 0; // seconds since 1970-01-01 UTC
};

using PfnSaveFilter = std::function<bool(const char *pszName)>;
// Name of backup copy `index` (0 newest) of a save, relative to the save folder.
using PfnBackupName = std::function<std::string(const char *pszSave, int index)>;

class IQvSave
{
public:
    virtual ~IQvSave() = default;
    // Builds and creates the folder; also allows changes. False when the folder cannot be made.
    virtual bool Init() = 0;
    virtual bool FIsActive() = 0;
    // False stops new changes; batches already open may still nest until the outermost ends.
    virtual void SetAllowed(bool fAllowed) = 0;
    virtual bool FIsAllowed() = 0;
    // UTF-8, ending in "/"; kept when Init failed so the failure can name it.
    virtual std::string GetSaveFolder() = 0;
    virtual bool BeginBatch() = 0;
    virtual void EndBatch() = 0;
    // At least one batch is open.
    virtual bool FIsBusy() = 0;
    virtual uint32_t WriteFile(const char *pszName, const void *pvData, uint64_t cb) = 0;
    virtual uint32_t ReadFile(const char *pszName, void *pvBuffer, uint64_t cbBuffer, uint64_t *pcbRead) = 0;
    virtual uint32_t RemoveFile(const char *pszName) = 0;
    virtual bool FileExists(const char *pszName) = 0;
    virtual std::vector<SaveFileInfo> FindSaveFiles(const PfnSaveFilter &pfnFilter) = 0;
    // Keeps count numbered copies (below 1: no limit) of the save; newest first.
    virtual uint32_t CreateBackups(const char *pszName, PfnBackupName pfnName, int count) = 0;
};

IQvSave *NewSave();

} // namespace qv
