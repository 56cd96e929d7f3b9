#pragma once

#include "extern/qvapp/Src/qvsave.h"

#include <mutex>

// The save service's object and its backup rotation. Private to the platform layer and tests.
namespace qv {

class IQvSaveFileSystem;
class IQvSteam;

constexpr char kszSaveChannel[] = "QvSave";
constexpr size_t kcchSavePathMax = 260; // paths of this length or more are refused

// Rotates numbered copies of one file: copy 0 newest. A count below 1 keeps every copy.
class QvFileBackup
{
public:
    using PfnPath = std::function<std::string(int index)>;
    QvFileBackup(IQvSaveFileSystem *pfiles, PfnPath pfnPath, int count)
        : m_pfiles(pfiles), m_pfnPath(std::move(pfnPath)), m_count(count)
    {
    }

    // The new copy is written and flushed beside the set first; only then do older copies
    // move up, so a failure at any step loses no copy but (when the set is full) the oldest.
    bool Create(const std::string &source);
    // Empty beyond the last copy or for a path too long.
    std::string BackupPath(int index);
    // Frees path by moving it (and what follows it) one place up; the place now free, or empty.
    std::string MakeRoom(const std::string &path, int index);

private:
    IQvSaveFileSystem *m_pfiles;
    PfnPath m_pfnPath;
    int m_count;
};

// The default backup names: name ".backup" and index + 1 at the width of the count's digits
// (ten digits without a limit).
std::string DefaultBackupName(const char *pszSave, int index, int count);
// A plain file name: not empty, no separator, no "..", not a root.
bool FSaveNameOk(const char *pszName);
// Writes the bytes to path whole and flushed; false after logging the failing step.
bool FWriteWholeFile(IQvSaveFileSystem *pfiles, const std::string &path, const void *pv, uint64_t cb,
                     const char *pszChannel);
// Copies from -> to whole and flushed.
bool FCopyWholeFile(IQvSaveFileSystem *pfiles, const std::string &from, const std::string &to,
                    const char *pszChannel);

class QvSaveImpl final : public IQvSave
{
public:
    explicit QvSaveImpl(IQvSaveFileSystem *pfiles);

    bool Init() override;
    // Init's work with the base folder and Steam service given.
    bool InitIn(const std::string &base, IQvSteam *psteam);
    bool FIsActive() override { return m_fActive; }
    void SetAllowed(bool fAllowed) override;
    bool FIsAllowed() override;
    std::string GetSaveFolder() override { return m_saveFolder; }
    bool BeginBatch() override;
    void EndBatch() override;
    bool FIsBusy() override;
    uint32_t WriteFile(const char *pszName, const void *pvData, uint64_t cb) override;
    uint32_t ReadFile(const char *pszName, void *pvBuffer, uint64_t cbBuffer, uint64_t *pcbRead) override;
    uint32_t RemoveFile(const char *pszName) override;
    bool FileExists(const char *pszName) override;
    std::vector<SaveFileInfo> FindSaveFiles(const PfnSaveFilter &pfnFilter) override;
    uint32_t CreateBackups(const char *pszName, PfnBackupName pfnName, int count) override;

private:
    bool FReplace(const std::string &temp, const std::string &path);
    // A save missing under its name but present as ".old" (a replace cut short) is put back.
    void RecoverFromOld(const std::string &path);
    uint32_t ReadInto(const std::string &path, void *pvBuffer, uint64_t cbBuffer, uint64_t *pcbRead);

    IQvSaveFileSystem *m_pfiles;
    bool m_fActive = false;
    std::string m_saveFolder;
    std::mutex m_lock; // guards the three below and the Steam batch calls
    int32_t m_batchDepth = 0;
    bool m_fAllowed = false;
    bool m_fDeferredStop = false;
    IQvSteam *PSteam() const;
    IQvSteam *m_psteam = nullptr;
    bool m_fSteamFromTable = false;
    // Serialises the file steps, so two writes of one name cannot interleave their ".part" and
    // ".old" files.
    std::mutex m_fileLock;
};

} // namespace qv
