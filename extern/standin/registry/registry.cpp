#include "extern/standin/registry/registry.h"

#include "extern/qvapp/Src/qvpaths.h"
#include "extern/standin/registry/registry_machine.h"
#include "extern/standin/registry/registry_tree.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace reg {

struct SKeyHandle
{
    std::string path;      // components joined by "\", as first created
    bool fMachine = false; // a key of the machine's read-only tree
};

namespace {

constexpr char kszStoreBelowConfig[] = "/quillmarch/registry.txt";
constexpr uint64_t kcbFileMax = 64ull << 20;
constexpr uint32_t kcbValueMax = 1u << 20;
constexpr size_t kcchNameMax = 16383;
constexpr int kcAsideMax = 1000;
constexpr char kszTempSuffix[] = ".tmp-XXXXXX"; // each save's own temporary file, made unique
constexpr char kszLockSuffix[] = ".lock";       // held exclusively while a change is saved

// Which file the tree was last read from or written to, so that a change made by another
// process is noticed.
struct SFileId
{
    bool fExists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t cb = 0;
    timespec tModify = {};
    timespec tChange = {};

    bool operator==(const SFileId &other) const
    {
        return fExists == other.fExists &&
               (!fExists ||
                (dev == other.dev && ino == other.ino && cb == other.cb &&
                 tModify.tv_sec == other.tModify.tv_sec && tModify.tv_nsec == other.tModify.tv_nsec &&
                 tChange.tv_sec == other.tChange.tv_sec && tChange.tv_nsec == other.tChange.tv_nsec));
    }
};

// The whole tree. Guarded by lock; loaded from the file on first use after start or Unload,
// and read again whenever the file has changed on disk since.
struct SStore
{
    std::mutex lock;
    bool fLoaded = false;
    bool fWritable = true; // false when saving would overwrite a file we could not read
    KeyMap keys;           // the root "" always exists
    SFileId idFile;        // the file as last read or written
};

SStore &Store()
{
    static SStore s_store;
    return s_store;
}

SKeyHandle s_hkCurrentUser;
SKeyHandle s_hkLocalMachine{"", true};

// --- loading and saving ------------------------------------------------------------------

enum class ReadResultk
{
    Ok,
    Missing,
    Unreachable, // the path cannot be opened as a file: nothing there is touched
    Damaged,
};

SFileId IdOfStat(const struct stat &st)
{
    SFileId id;
    id.fExists = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.cb = st.st_size;
    id.tModify = st.st_mtim;
    id.tChange = st.st_ctim;
    return id;
}

SFileId IdOfPath(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? IdOfStat(st) : SFileId{};
}

// The whole file with its identity. Opened non-blocking and checked on the descriptor, so that
// a pipe or a folder in its place is reported rather than waited on or taken for damage.
ReadResultk ReadStoreFile(const std::string &path, std::string *pText, SFileId *pid, int *perr)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *perr = errno;
        return errno == ENOENT ? ReadResultk::Missing : ReadResultk::Unreachable;
    }
    struct stat st = {};
    const bool fStat = ::fstat(fd, &st) == 0;
    if (!fStat || !S_ISREG(st.st_mode)) {
        *perr = !fStat ? errno : S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
        ::close(fd);
        return ReadResultk::Unreachable;
    }
    *pid = IdOfStat(st);
    pText->clear();
    bool fOk = uint64_t(st.st_size) <= kcbFileMax;
    if (fOk)
        pText->reserve(size_t(st.st_size));
    char buf[65536];
    while (fOk) {
        const ssize_t cb = ::read(fd, buf, sizeof(buf));
        if (cb < 0 && errno == EINTR)
            continue;
        if (cb <= 0) {
            fOk = cb == 0;
            break;
        }
        pText->append(buf, size_t(cb));
        fOk = pText->size() <= kcbFileMax;
    }
    ::close(fd);
    return fOk ? ReadResultk::Ok : ReadResultk::Damaged;
}

// Moves a damaged file aside so that nothing overwrites it; the new name, or empty.
std::string MoveAside(const std::string &path)
{
    std::error_code ec;
    for (int i = 0; i < kcAsideMax; ++i) {
        std::string aside = path + ".damaged" + (i ? "-" + std::to_string(i) : std::string());
        if (std::filesystem::exists(aside, ec))
            continue;
        if (std::rename(path.c_str(), aside.c_str()) == 0)
            return aside;
        return {};
    }
    return {};
}

// Reads and parses the file into *pkeys. A damaged file is moved aside (*pfAside tells whether
// that worked) and an unreachable one left alone; both are reported, with what happens next.
ReadResultk ReadTree(const std::string &path, const char *pszThen, KeyMap *pkeys, SFileId *pid, bool *pfAside)
{
    std::string text;
    int err = 0;
    ReadResultk resultk = ReadStoreFile(path, &text, pid, &err);
    if (resultk == ReadResultk::Missing)
        return resultk;
    if (resultk == ReadResultk::Unreachable) {
        std::fprintf(stderr, "registry: \"%s\" cannot be reached (%s); settings will not be saved\n",
                     path.c_str(), std::strerror(err));
        return resultk;
    }
    int iLine = 0;
    const char *pszWhy = "unreadable";
    pkeys->clear();
    pkeys->try_emplace("", SKey{});
    if (resultk == ReadResultk::Ok && FParseStore(text, pkeys, &iLine, &pszWhy))
        return resultk;
    const std::string aside = MoveAside(path);
    *pfAside = !aside.empty();
    if (aside.empty())
        std::fprintf(stderr,
                     "registry: \"%s\" is damaged (line %d: %s) and could not be moved aside; %s that "
                     "will not be saved\n",
                     path.c_str(), iLine, pszWhy, pszThen);
    else
        std::fprintf(stderr, "registry: \"%s\" is damaged (line %d: %s); kept as \"%s\", %s\n", path.c_str(),
                     iLine, pszWhy, aside.c_str(), pszThen);
    return ReadResultk::Damaged;
}

// Takes the file's tree when it reads; otherwise the tree in memory stays, and the store stops
// saving when the file cannot be reached or a damaged one could not be moved aside.
void ReadIntoStore(SStore &store, const std::string &path, const char *pszThen)
{
    KeyMap keys;
    SFileId id;
    bool fAside = false;
    switch (ReadTree(path, pszThen, &keys, &id, &fAside)) {
    case ReadResultk::Ok:
        store.keys = std::move(keys);
        store.idFile = id;
        break;
    case ReadResultk::Missing:
        store.idFile = {};
        break;
    case ReadResultk::Unreachable:
        store.fWritable = false;
        break;
    case ReadResultk::Damaged:
        store.fWritable = fAside;
        store.idFile = {};
        break;
    }
}

void LoadLocked(SStore &store)
{
    store.fLoaded = true;
    store.fWritable = true;
    store.keys.clear();
    store.keys.try_emplace("", SKey{});
    store.idFile = {};
    const std::string path = StoreFilePath();
    if (path.empty()) {
        std::fprintf(stderr, "registry: no per-user config folder; settings will not be saved\n");
        store.fWritable = false;
        return;
    }
    ReadIntoStore(store, path, "starting with an empty tree");
}

// Loads the tree, or reads it again when another process has replaced the file since this
// one last read or wrote it; values only this process held survive a vanished or damaged file.
void RefreshLocked(SStore &store)
{
    if (!store.fLoaded) {
        LoadLocked(store);
        return;
    }
    const std::string path = StoreFilePath();
    if (!store.fWritable || path.empty() || IdOfPath(path) == store.idFile)
        return;
    ReadIntoStore(store, path, "keeping the values this program holds");
}

bool FWriteAll(int fd, const std::string &text)
{
    size_t ib = 0;
    while (ib < text.size()) {
        const ssize_t cb = ::write(fd, text.data() + ib, text.size() - ib);
        if (cb < 0 && errno == EINTR)
            continue;
        if (cb <= 0)
            return false;
        ib += size_t(cb);
    }
    return true;
}

// Writes the tree to a temporary file of its own (so that writers never share one), flushes
// it, renames it over the store file and syncs the folder. Called with the store file locked.
bool FSaveLocked(SStore &store, const std::string &path)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    std::string temp = path + kszTempSuffix;
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool fWritten = FWriteAll(fd, TextOfKeys(store.keys)) && ::fsync(fd) == 0;
    const bool fClosed = ::close(fd) == 0;
    if (!fWritten || !fClosed || std::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    const int fdFolder = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdFolder >= 0) {
        ::fsync(fdFolder);
        ::close(fdFolder);
    }
    store.idFile = IdOfPath(path);
    return true;
}

// One change of this process: the key at path (created with its parents when missing) and,
// with fValue, one value in it.
struct SChange
{
    std::string path;
    bool fValue = false;
    SValue value;
};

// What applying a change did, so that a failed save can take it back.
struct SUndo
{
    std::vector<std::string> createdKeys; // lower-cased, parents first
    bool fReplaced = false;
    SValue previous;
};

void ApplyChange(SStore &store, const SChange &change, SUndo *pundo)
{
    for (size_t ich = 0; ich != std::string::npos;) {
        ich = change.path.find('\\', ich + 1);
        const std::string prefix = change.path.substr(0, ich);
        if (store.keys.try_emplace(Lower(prefix), SKey{prefix, {}, {}}).second)
            pundo->createdKeys.push_back(Lower(prefix));
    }
    if (!change.fValue)
        return;
    SKey &key = store.keys.at(Lower(change.path));
    if (SValue *pvalue = PValue(key, change.value.name)) {
        pundo->fReplaced = true;
        pundo->previous = *pvalue;
        *pvalue = change.value;
    } else {
        FAppendNewValue(&key, change.value);
    }
}

void UndoChange(SStore &store, const SChange &change, const SUndo &undo)
{
    if (change.fValue) {
        SKey &key = store.keys.at(Lower(change.path));
        if (undo.fReplaced) {
            *PValue(key, change.value.name) = undo.previous;
        } else {
            key.values.pop_back();
            key.index.Reset(key.values, key.values.size());
        }
    }
    for (auto it = undo.createdKeys.rbegin(); it != undo.createdKeys.rend(); ++it)
        store.keys.erase(*it);
}

// Makes one change and saves it as one step against every other process using the store:
// under an exclusive lock, the file is read again if another process changed it, only this
// change is applied, and the result replaces the file. On failure nothing changes.
uint32_t CommitLocked(SStore &store, const SChange &change)
{
    const std::string path = StoreFilePath();
    if (!store.fWritable || path.empty())
        return kWriteFault;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    const int fdLock = ::open((path + kszLockSuffix).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fdLock < 0)
        return kWriteFault;
    int result;
    while ((result = ::flock(fdLock, LOCK_EX)) != 0 && errno == EINTR) {
    }
    uint32_t status = kWriteFault;
    if (result == 0) {
        RefreshLocked(store);
        if (store.fWritable) {
            SUndo undo;
            ApplyChange(store, change, &undo);
            if (FSaveLocked(store, path))
                status = kOk;
            else
                UndoChange(store, change, undo);
        }
    }
    ::close(fdLock); // releases the lock
    return status;
}

uint32_t OpenOrCreate(HKey root, const char *pszSubKey, HKey *phkOut, bool fCreate)
{
    if (!root || !pszSubKey || !phkOut)
        return kInvalidParameter;
    *phkOut = nullptr;
    const std::string path = JoinPath(root->path, pszSubKey);
    if (root->fMachine) {
        if (fCreate)
            return kAccessDenied;
        if (!FMachineKeyExists(path))
            return kNotFound;
        *phkOut = new SKeyHandle{path, true};
        return kOk;
    }
    SStore &store = Store();
    std::lock_guard<std::mutex> guard(store.lock);
    RefreshLocked(store);
    if (!store.keys.count(Lower(path))) {
        if (!fCreate)
            return kNotFound;
        const uint32_t status = CommitLocked(store, SChange{path, false, {}});
        if (status != kOk)
            return status;
    }
    *phkOut = new SKeyHandle{path};
    return kOk;
}

} // namespace

HKey CurrentUser()
{
    return &s_hkCurrentUser;
}

HKey LocalMachine()
{
    return &s_hkLocalMachine;
}

std::string StoreFilePath()
{
    const std::string root = qv::UserRoot(qv::UserRootk::Config);
    return root.empty() ? root : root + kszStoreBelowConfig;
}

uint32_t OpenKey(HKey root, const char *pszSubKey, HKey *phkOut)
{
    return OpenOrCreate(root, pszSubKey, phkOut, false);
}

uint32_t CreateKey(HKey root, const char *pszSubKey, HKey *phkOut)
{
    return OpenOrCreate(root, pszSubKey, phkOut, true);
}

uint32_t CloseKey(HKey hk)
{
    if (!hk)
        return kInvalidParameter;
    if (hk != &s_hkCurrentUser && hk != &s_hkLocalMachine)
        delete hk;
    return kOk;
}

uint32_t QueryValue(HKey hk, const char *pszName, uint32_t *pType, void *pvData, uint32_t *pcbData)
{
    if (!hk || !pszName || (pvData && !pcbData))
        return kInvalidParameter;
    if (hk->fMachine)
        return MachineQueryValue(hk->path, pszName, pType, pvData, pcbData);
    SStore &store = Store();
    std::lock_guard<std::mutex> guard(store.lock);
    RefreshLocked(store);
    auto it = store.keys.find(Lower(hk->path));
    SValue *pvalue = it == store.keys.end() ? nullptr : PValue(it->second, pszName);
    return pvalue ? CopyValueOut(*pvalue, pType, pvData, pcbData) : kNotFound;
}

uint32_t SetValue(HKey hk, const char *pszName, uint32_t type, const void *pvData, uint32_t cbData)
{
    if (!hk || !pszName || std::strlen(pszName) > kcchNameMax || (cbData && !pvData) || cbData > kcbValueMax)
        return kInvalidParameter;
    if ((type != kTypeDword && type != kTypeSz) || (type == kTypeDword && cbData != sizeof(uint32_t)))
        return kInvalidParameter;
    if (hk->fMachine)
        return kAccessDenied;
    SStore &store = Store();
    std::lock_guard<std::mutex> guard(store.lock);
    RefreshLocked(store);
    if (!store.keys.count(Lower(hk->path)))
        return kNotFound;
    SValue value{pszName, type,
                 cbData ? std::string(static_cast<const char *>(pvData), cbData) : std::string()};
    return CommitLocked(store, SChange{hk->path, true, std::move(value)});
}

void Unload()
{
    SStore &store = Store();
    std::lock_guard<std::mutex> guard(store.lock);
    store.fLoaded = false;
    store.keys.clear();
    store.idFile = {};
}

} // namespace reg
