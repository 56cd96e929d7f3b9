#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvpaths.h"
#include "extern/qvapp/Src/qvsavefiles.h"
#include "extern/qvapp/Src/qvsaveimpl.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsteam.h"
#include "extern/qvapp/Src/qvtext.h"

#include <cinttypes>
#include <cstring>

namespace qv {
namespace {

constexpr uint64_t kcbWriteMax = 4294967295ull;
constexpr char kszPartSuffix[] = ".part";
constexpr char kszOldSuffix[] = ".old";
constexpr char kszSharedFolder[] = "Saves/";

const char *PszMasked(const std::string &path, std::string *pmasked)
{
    *pmasked = MaskedPath(path);
    return pmasked->c_str();
}

bool FPathTooLong(const std::string &path)
{
    if (path.size() < kcchSavePathMax)
        return false;
    std::string masked;
    LogChannel(kszSaveChannel, "File path exceeds WinAPI limit (MAX_PATH=%i): %s", int(kcchSavePathMax),
               PszMasked(path, &masked));
    return true;
}

std::string FolderOf(const std::string &path)
{
    const size_t ich = path.rfind('/');
    return ich == std::string::npos ? std::string(".") : path.substr(0, ich + 1);
}

} // namespace

bool FSaveNameOk(const char *pszName)
{
    if (!pszName || !*pszName || std::strchr(pszName, '/') || std::strchr(pszName, '\\'))
        return false;
    return std::strcmp(pszName, ".") != 0 && std::strcmp(pszName, "..") != 0;
}

bool FWriteWholeFile(IQvSaveFileSystem *pfiles, const std::string &path, const void *pv, uint64_t cb,
                     const char *pszChannel)
{
    std::string masked;
    int fd = -1;
    int err = pfiles->OpenForWrite(path, &fd);
    if (err != 0) {
        LogChannel(pszChannel, "Failed to create file handle for writing (errorcode %d): %s", err,
                   PszMasked(path, &masked));
        return false;
    }
    bool fOk = true;
    uint64_t cbWritten = 0;
    if ((err = pfiles->Write(fd, pv, cb, &cbWritten)) != 0) {
        LogChannel(pszChannel, "Failed to write to file (errorcode %d): %s", err, PszMasked(path, &masked));
        fOk = false;
    } else if (cbWritten != cb) {
        LogChannel(pszChannel,
                   "Written unexpected number of bytes: %" PRIu64 " written, %" PRIu64 " expected", cbWritten,
                   cb);
        fOk = false;
    } else if ((err = pfiles->Flush(fd)) != 0) {
        // Bytes not yet on the disk must not replace a save that is.
        LogChannel(pszChannel, "Failed to flush file (errorcode %d): %s", err, PszMasked(path, &masked));
        fOk = false;
    }
    if ((err = pfiles->Close(fd)) != 0) {
        LogChannel(pszChannel, "Failed to close file handle after writing (errorcode %d): %s", err,
                   PszMasked(path, &masked));
        fOk = false;
    }
    return fOk;
}

bool FCopyWholeFile(IQvSaveFileSystem *pfiles, const std::string &from, const std::string &to,
                    const char *pszChannel)
{
    std::string masked;
    int fd = -1;
    int err = pfiles->OpenForRead(from, &fd);
    if (err != 0) {
        LogChannel(pszChannel, "Failed to open file for copying (errorcode %d): %s", err,
                   PszMasked(from, &masked));
        return false;
    }
    int64_t cb = 0;
    std::vector<uint8_t> bytes;
    uint64_t cbRead = 0;
    err = pfiles->Size(fd, &cb);
    if (err == 0 && cb >= 0) {
        bytes.resize(size_t(cb));
        err = pfiles->Read(fd, bytes.data(), bytes.size(), &cbRead);
    }
    pfiles->Close(fd);
    if (err != 0 || cb < 0 || cbRead != uint64_t(cb)) {
        LogChannel(pszChannel, "Failed to read file for copying (errorcode %d): %s", err,
                   PszMasked(from, &masked));
        return false;
    }
    return FWriteWholeFile(pfiles, to, bytes.data(), bytes.size(), pszChannel);
}

QvSaveImpl::QvSaveImpl(IQvSaveFileSystem *pfiles) : m_pfiles(pfiles) {}

bool QvSaveImpl::Init()
{
    IQvApp *papp = GetApp();
    const char16_t *pwszBase = papp ? papp->PszDocumentsFolder() : nullptr;
    const std::u16string base = pwszBase ? pwszBase : u"";
    const bool fOk = InitIn(WideToMultiByte(base.data(), int(base.size()), kcpUtf8), GetSteam());
    // Asked again at each batch: the Steam service is torn down before this one.
    m_psteam = nullptr;
    m_fSteamFromTable = true;
    return fOk;
}

IQvSteam *QvSaveImpl::PSteam() const
{
    return m_fSteamFromTable ? GetSteam() : m_psteam;
}

bool QvSaveImpl::InitIn(const std::string &baseIn, IQvSteam *psteam)
{
    m_psteam = psteam;
    m_fSteamFromTable = false;
    m_saveFolder.clear();
    bool fOk = false;
    std::string base = baseIn;
    if (!base.empty() && base.back() != '/')
        base += '/';
    if (base.size() > kcchSavePathMax) {
        LogChannel(
            kszSaveChannel,
            "Not enough room in buffer for base game settings directory: %zu available (from a total of "
            "%zu), %zu required",
            kcchSavePathMax, kcchSavePathMax, base.size());
    } else {
        const bool fSteam = psteam && psteam->FIsInitialized();
        const std::string sub =
            fSteam ? std::to_string(psteam->GetSteamId64()) + "/" : std::string(kszSharedFolder);
        const size_t cchLeft = kcchSavePathMax - base.size();
        if (sub.size() > cchLeft) {
            LogChannel(
                kszSaveChannel,
                "Not enough room in buffer for save subdirectory: %zu available (from a total of %zu), %zu "
                "required",
                cchLeft, kcchSavePathMax, sub.size());
        } else if (base.size() + sub.size() >= kcchSavePathMax) {
            LogChannel(
                kszSaveChannel,
                "Not enough room in buffer to null-terminate path to save folder: %zu available (from a "
                "total of %zu)",
                size_t(0), kcchSavePathMax);
        } else {
            m_saveFolder = base + sub;
            SQvFileStat stat;
            fOk = !base.empty() && m_pfiles->MakeFolders(m_saveFolder) == 0 &&
                  m_pfiles->Stat(m_saveFolder, &stat) == 0 && stat.fDirectory;
            if (!fOk) {
                std::string masked;
                LogChannel(kszSaveChannel, "Failed to create root directory for savegames: %s",
                           PszMasked(m_saveFolder, &masked));
            }
        }
    }
    m_fActive = fOk;
    std::lock_guard<std::mutex> guard(m_lock);
    m_fAllowed = true;
    return fOk;
}

void QvSaveImpl::SetAllowed(bool fAllowed)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_fAllowed = fAllowed;
    if (!fAllowed)
        m_fDeferredStop = m_batchDepth > 0;
}

bool QvSaveImpl::FIsAllowed()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_fAllowed;
}

bool QvSaveImpl::BeginBatch()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_fAllowed && !m_fDeferredStop)
        return false;
    if (IQvSteam *psteam = PSteam(); m_batchDepth == 0 && psteam && psteam->FIsInitialized())
        psteam->BeginFileWriteBatch();
    ++m_batchDepth;
    return true;
}

void QvSaveImpl::EndBatch()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_batchDepth <= 0)
        return; // an unpaired end must not open the gate for a later stop
    if (--m_batchDepth == 0) {
        m_fDeferredStop = false;
        if (IQvSteam *psteam = PSteam(); psteam && psteam->FIsInitialized())
            psteam->EndFileWriteBatch();
    }
}

bool QvSaveImpl::FIsBusy()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_batchDepth > 0;
}

bool QvSaveImpl::FReplace(const std::string &temp, const std::string &path)
{
    const std::string old = path + kszOldSuffix;
    if (FPathTooLong(old))
        return false;
    std::string masked;
    std::string masked2;
    SQvFileStat stat;
    const bool fExisted = m_pfiles->Stat(path, &stat) == 0;
    int err = 0;
    if (fExisted && (err = m_pfiles->Rename(path, old, true)) != 0) {
        LogChannel(kszSaveChannel, "%s (errorcode %d): %s -> %s",
                   "Failed to move original file out of the way", err, PszMasked(path, &masked),
                   PszMasked(old, &masked2));
        return false;
    }
    if ((err = m_pfiles->Rename(temp, path, true)) != 0) {
        LogChannel(kszSaveChannel, "%s (errorcode %d): %s -> %s", "Failed to move new file into place", err,
                   PszMasked(temp, &masked), PszMasked(path, &masked2));
        if (fExisted && (err = m_pfiles->Rename(old, path, true)) != 0)
            LogChannel(kszSaveChannel, "%s (errorcode %d): %s -> %s",
                       "Failed to move original file back to its initial location", err,
                       PszMasked(old, &masked), PszMasked(path, &masked2));
        return false;
    }
    // The new name must be on the disk before the previous version is given up.
    if ((err = m_pfiles->FlushFolder(m_saveFolder)) != 0) {
        LogChannel(kszSaveChannel, "Failed to flush save folder (errorcode %d): %s", err,
                   PszMasked(m_saveFolder, &masked));
        return true; // the new save is in place; the old one stays beside it
    }
    if (fExisted && (err = m_pfiles->Remove(old)) != 0)
        LogChannel(kszSaveChannel, "Failed to remove original file backup (errorcode %d): %s", err,
                   PszMasked(old, &masked));
    return true;
}

void QvSaveImpl::RecoverFromOld(const std::string &path)
{
    SQvFileStat stat;
    const std::string old = path + kszOldSuffix;
    if (m_pfiles->Stat(path, &stat) != kSaveErrNotFound || m_pfiles->Stat(old, &stat) != 0 || stat.fDirectory)
        return;
    std::string masked;
    if (m_pfiles->Rename(old, path, false) == 0) {
        m_pfiles->FlushFolder(FolderOf(path));
        LogChannel(kszSaveChannel, "Recovered save file from its previous version: %s",
                   PszMasked(path, &masked));
    }
}

uint32_t QvSaveImpl::WriteFile(const char *pszName, const void *pvData, uint64_t cb)
{
    if (!m_fActive) {
        LogChannel(
            kszSaveChannel,
            "Trying to write save data but save system is not active (check QvSave initialization in log)");
        return kSaveNotActive;
    }
    if (!FSaveNameOk(pszName) || !pvData || cb == 0)
        return kSaveBadArgument;
    if (cb > kcbWriteMax) {
        LogChannel(kszSaveChannel, "Data to write too large: %" PRIu64 " > %lu", cb, 4294967295ul);
        return kSaveBadArgument;
    }
    const std::string path = m_saveFolder + pszName;
    const std::string temp = path + kszPartSuffix;
    if (FPathTooLong(path) || FPathTooLong(temp))
        return kSaveBadArgument;
    if (!BeginBatch()) {
        LogChannel(kszSaveChannel, "Creating save files is currently not allowed");
        return kSaveNotAllowed;
    }
    uint32_t result = kSaveFailed;
    {
        std::lock_guard<std::mutex> guard(m_fileLock);
        RecoverFromOld(path);
        if (FWriteWholeFile(m_pfiles, temp, pvData, cb, kszSaveChannel) && FReplace(temp, path))
            result = kSaveDone;
        const int err = m_pfiles->Remove(temp);
        if (err != 0 && err != kSaveErrNotFound) {
            std::string masked;
            LogChannel(kszSaveChannel, "Failed to remove temp save file (errorcode %d): %s", err,
                       PszMasked(temp, &masked));
        }
    }
    EndBatch();
    return result;
}

uint32_t QvSaveImpl::ReadInto(const std::string &path, void *pvBuffer, uint64_t cbBuffer, uint64_t *pcbRead)
{
    std::string masked;
    int fd = -1;
    int err = m_pfiles->OpenForRead(path, &fd);
    if (err == kSaveErrNotFound)
        return kSaveNotFound;
    if (err != 0) {
        LogChannel(kszSaveChannel, "Failed to create file handle for reading (errorcode %d): %s", err,
                   PszMasked(path, &masked));
        return kSaveReadError;
    }
    uint32_t result = kSaveDone;
    int64_t cb = 0;
    uint64_t cbRead = 0;
    if ((err = m_pfiles->Size(fd, &cb)) != 0) {
        LogChannel(kszSaveChannel, "Unable to obtain file size for reading (errorcode %d): %s", err,
                   PszMasked(path, &masked));
        result = kSaveReadError;
    } else if (cb < 0 || uint64_t(cb) > cbBuffer) {
        LogChannel(kszSaveChannel, "Unexpected file size: %" PRId64 ", with buffer size %" PRIu64, cb,
                   cbBuffer);
        result = kSaveFailed;
    } else if (uint64_t(cb) > kcbWriteMax) {
        LogChannel(kszSaveChannel, "Data to read too large: %" PRId64 " > %lu", cb, 4294967295ul);
        result = kSaveReadError;
    } else if ((err = m_pfiles->Read(fd, pvBuffer, uint64_t(cb), &cbRead)) != 0) {
        LogChannel(kszSaveChannel, "Failed to read file into buffer (errorcode %d): %s", err,
                   PszMasked(path, &masked));
        result = kSaveReadError;
    } else if (cbRead != uint64_t(cb)) {
        LogChannel(kszSaveChannel, "Read unexpected number of bytes: %" PRIu64 " read, %" PRId64 " expected",
                   cbRead, cb);
        result = kSaveReadError;
    } else if (pcbRead) {
        *pcbRead = cbRead;
    }
    if ((err = m_pfiles->Close(fd)) != 0) {
        if (result == kSaveDone) {
            LogChannel(kszSaveChannel, "Failed to close file handle after reading (errorcode %d): %s", err,
                       PszMasked(path, &masked));
        } else {
            LogChannel(kszSaveChannel,
                       "Failed to close file handle after error while reading (errorcode %d): %s", err,
                       PszMasked(path, &masked));
            result = kSaveReadError;
        }
    }
    return result;
}

uint32_t QvSaveImpl::ReadFile(const char *pszName, void *pvBuffer, uint64_t cbBuffer, uint64_t *pcbRead)
{
    if (!m_fActive) {
        LogChannel(
            kszSaveChannel,
            "Trying to read save data but save system is not active (check QvSave initialization in log)");
        return kSaveNotActive;
    }
    if (!FSaveNameOk(pszName) || !pvBuffer || cbBuffer == 0)
        return kSaveBadArgument;
    const std::string path = m_saveFolder + pszName;
    if (FPathTooLong(path))
        return kSaveBadArgument;
    std::lock_guard<std::mutex> guard(m_fileLock);
    RecoverFromOld(path);
    return ReadInto(path, pvBuffer, cbBuffer, pcbRead);
}

uint32_t QvSaveImpl::RemoveFile(const char *pszName)
{
    if (!m_fActive) {
        LogChannel(
            kszSaveChannel,
            "Trying to remove file but save system is not active (check QvSave initialization in log)");
        return kSaveNotActive;
    }
    if (!FSaveNameOk(pszName))
        return kSaveBadArgument;
    const std::string path = m_saveFolder + pszName;
    if (FPathTooLong(path))
        return kSaveBadArgument;
    if (!BeginBatch()) {
        LogChannel(kszSaveChannel, "Removing files is currently not allowed");
        return kSaveNotAllowed;
    }
    int err = 0;
    {
        std::lock_guard<std::mutex> guard(m_fileLock);
        err = m_pfiles->Remove(path);
        // A previous version left by a cut-short replace must not come back as the save.
        m_pfiles->Remove(path + kszOldSuffix);
    }
    EndBatch();
    if (err != 0) {
        std::string masked;
        LogChannel(kszSaveChannel, "Failed to remove file (errorcode %d): %s", err, PszMasked(path, &masked));
        return kSaveFailed;
    }
    return kSaveDone;
}

bool QvSaveImpl::FileExists(const char *pszName)
{
    if (!m_fActive) {
        LogChannel(kszSaveChannel,
                   "Trying to obtain save data information but save system is not active (check "
                   "QvSave initialization in log)");
        return false;
    }
    if (!FSaveNameOk(pszName))
        return false;
    const std::string path = m_saveFolder + pszName;
    if (path.size() >= kcchSavePathMax)
        return false;
    std::lock_guard<std::mutex> guard(m_fileLock);
    RecoverFromOld(path);
    SQvFileStat stat;
    const int err = m_pfiles->Stat(path, &stat);
    if (err != 0 && err != kSaveErrNotFound) {
        std::string masked;
        LogChannel(kszSaveChannel, "Failed to check file existence (errorcode %d): %s", err,
                   PszMasked(path, &masked));
    }
    return err == 0 && !stat.fDirectory;
}

std::vector<SaveFileInfo> QvSaveImpl::FindSaveFiles(const PfnSaveFilter &pfnFilter)
{
    std::vector<SaveFileInfo> found;
    if (!m_fActive) {
        LogChannel(
            kszSaveChannel,
            "Trying to find save data but save system is not active (check QvSave initialization in log)");
        return found;
    }
    std::vector<SQvFolderEntry> entries;
    const int err = m_pfiles->List(m_saveFolder, &entries);
    if (err != 0 && entries.empty()) {
        if (err != kSaveErrNotFound)
            LogChannel(kszSaveChannel, "Unable to find save data (errorcode %d)", err);
        return found;
    }
    for (const SQvFolderEntry &entry : entries) {
        if (entry.stat.fDirectory)
            continue;
        if (!pfnFilter || pfnFilter(entry.name.c_str()))
            found.push_back({entry.name, entry.stat.created, entry.stat.modified});
    }
    if (err != 0)
        LogChannel(kszSaveChannel, "Prematurely failed finding all save data (errorcode %d)", err);
    return found;
}

IQvSave *NewSave()
{
    return new QvSaveImpl(PSystemSaveFiles());
}

} // namespace qv
