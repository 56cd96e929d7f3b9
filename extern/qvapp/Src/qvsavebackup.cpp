#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvpaths.h"
#include "extern/qvapp/Src/qvsavefiles.h"
#include "extern/qvapp/Src/qvsaveimpl.h"

#include <climits>

namespace qv {
namespace {

constexpr char kszBackupChannel[] = "QvFileBackup";
constexpr char kszPartSuffix[] = ".part";

int DigitCount(int n)
{
    int c = 1;
    for (; n >= 10; n /= 10)
        ++c;
    return c;
}

} // namespace

std::string DefaultBackupName(const char *pszSave, int index, int count)
{
    const int width = DigitCount(count < 1 ? INT_MAX : count);
    std::string number = std::to_string(index + 1);
    if (int(number.size()) < width)
        number.insert(0, size_t(width) - number.size(), '0');
    return std::string(pszSave) + ".backup" + number;
}

std::string QvFileBackup::BackupPath(int index)
{
    if (m_count >= 1 && index >= m_count)
        return std::string();
    std::string path = m_pfnPath(index);
    if (path.size() >= kcchSavePathMax) {
        LogChannel(kszBackupChannel, "File path exceeds WinAPI limit (MAX_PATH=%i): %s", int(kcchSavePathMax),
                   MaskedPath(path).c_str());
        return std::string();
    }
    return path;
}

std::string QvFileBackup::MakeRoom(const std::string &path, int index)
{
    SQvFileStat stat;
    const int errStat = path.size() < kcchSavePathMax ? m_pfiles->Stat(path, &stat) : kSaveErrNotFound;
    if (errStat != 0 && errStat != kSaveErrNotFound)
        LogChannel(kszBackupChannel, "Failed to check file existence (errorcode %d): %s", errStat,
                   MaskedPath(path).c_str());
    if (errStat != 0 || stat.fDirectory)
        return path;
    const std::string next = BackupPath(index + 1);
    const std::string free = next.empty() ? std::string() : MakeRoom(next, index + 1);
    if (!free.empty()) {
        const int err = m_pfiles->Rename(path, free, false);
        if (err == 0)
            return path;
        LogChannel(kszBackupChannel,
                   "Unable to rotate file to make room for new backup (errorcode %d): %s -> %s", err,
                   MaskedPath(path).c_str(), MaskedPath(free).c_str());
        return free;
    }
    const int err = m_pfiles->Remove(path);
    if (err == 0)
        return path;
    LogChannel(kszBackupChannel, "Unable to remove file to make room for new backup (errorcode %d): %s", err,
               MaskedPath(path).c_str());
    return std::string();
}

bool QvFileBackup::Create(const std::string &source)
{
    if (m_count < 0)
        return false;
    const std::string first = BackupPath(0);
    if (first.empty())
        return false;
    // The new copy is complete and on the disk before any older copy moves.
    const std::string temp = first + kszPartSuffix;
    if (temp.size() >= kcchSavePathMax || !FCopyWholeFile(m_pfiles, source, temp, kszBackupChannel)) {
        m_pfiles->Remove(temp);
        return false;
    }
    const std::string target = MakeRoom(first, 0);
    SQvFileStat stat;
    // A folder in the target's place (or a rotation that found no room) takes no copy.
    const bool fOk = !target.empty() && m_pfiles->Stat(target, &stat) == kSaveErrNotFound &&
                     m_pfiles->Rename(temp, target, false) == 0;
    if (!fOk)
        m_pfiles->Remove(temp);
    return fOk;
}

uint32_t QvSaveImpl::CreateBackups(const char *pszName, PfnBackupName pfnName, int count)
{
    if (!m_fActive) {
        LogChannel(kszSaveChannel, "Trying to create save backups but save system is not active (check "
                                   "QvSave initialization in log)");
        return kSaveNotActive;
    }
    if (!FSaveNameOk(pszName) || count < 0)
        return kSaveBadArgument;
    const std::string source = m_saveFolder + pszName;
    if (source.size() >= kcchSavePathMax) {
        LogChannel(kszSaveChannel, "File path exceeds WinAPI limit (MAX_PATH=%i): %s", int(kcchSavePathMax),
                   MaskedPath(source).c_str());
        return kSaveBadArgument;
    }
    if (!pfnName)
        pfnName = [count](const char *pszSave, int index) {
            return DefaultBackupName(pszSave, index, count);
        };
    if (!BeginBatch()) {
        LogChannel(kszSaveChannel, "Creating backups is currently not allowed");
        return kSaveNotAllowed;
    }
    const std::string name = pszName;
    bool fOk = false;
    {
        std::lock_guard<std::mutex> guard(m_fileLock);
        QvFileBackup backup(
            m_pfiles,
            [this, &name, &pfnName](int index) {
                const std::string backupName = pfnName(name.c_str(), index);
                // A naming function that leaves the folder ends the set there.
                return FSaveNameOk(backupName.c_str()) ? m_saveFolder + backupName
                                                       : std::string(kcchSavePathMax, '?');
            },
            count);
        fOk = backup.Create(source);
        if (fOk)
            m_pfiles->FlushFolder(m_saveFolder);
    }
    EndBatch();
    if (fOk)
        return kSaveDone;
    LogChannel(kszSaveChannel, "Failed to create a backup for save: %s", MaskedPath(source).c_str());
    return kSaveFailed;
}

} // namespace qv
