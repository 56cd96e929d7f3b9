#include "extern/standin/registry/registry.h"

#include "extern/qvapp/Src/qvpaths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace reg {

struct SKeyHandle
{
    std::string path; // components joined by "\", as first created
};

namespace {

constexpr char kszFileHeader[] = "halvane-registry 1";
constexpr char kszStoreBelowConfig[] = "/quillmarch/registry.txt";
constexpr uint64_t kcbFileMax = 64ull << 20;
constexpr uint32_t kcbValueMax = 1u << 20;
constexpr size_t kcchNameMax = 16383;
constexpr int kcAsideMax = 1000;

struct SValue
{
    std::string name;
    uint32_t type;
    std::string data; // the exact bytes written
};

struct SKey
{
    std::string path;
    std::vector<SValue> values;
};

// The whole tree. Guarded by lock; loaded from the file on first use after start or Unload.
struct SStore
{
    std::mutex lock;
    bool fLoaded = false;
    bool fWritable = true;            // false when saving would overwrite a file we could not read
    std::map<std::string, SKey> keys; // by lower-cased path; the root "" always exists
};

SStore &Store()
{
    static SStore s_store;
    return s_store;
}

SKeyHandle s_hkCurrentUser;

std::string Lower(std::string s)
{
    for (char &ch : s)
        if (ch >= 'A' && ch <= 'Z')
            ch = char(ch - 'A' + 'a');
    return s;
}

bool FEqualNoCase(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && Lower(a) == Lower(b);
}

// The key path below root, empty components dropped.
std::string JoinPath(const std::string &root, const char *pszSub)
{
    std::string path = root;
    std::string part;
    for (const char *pch = pszSub;; ++pch) {
        if (*pch == '\\' || *pch == '\0') {
            if (!part.empty())
                path += (path.empty() ? "" : "\\") + part;
            part.clear();
            if (*pch == '\0')
                break;
        } else {
            part += *pch;
        }
    }
    return path;
}

SValue *PValue(SKey &key, const char *pszName)
{
    for (SValue &value : key.values)
        if (FEqualNoCase(value.name, pszName))
            return &value;
    return nullptr;
}

// --- file form -------------------------------------------------------------------------

void AppendQuoted(std::string *pOut, const std::string &text)
{
    *pOut += '"';
    for (unsigned char ch : text) {
        switch (ch) {
        case '"':
            *pOut += "\\\"";
            break;
        case '\\':
            *pOut += "\\\\";
            break;
        case '\n':
            *pOut += "\\n";
            break;
        case '\r':
            *pOut += "\\r";
            break;
        case '\t':
            *pOut += "\\t";
            break;
        default:
            if (ch < 0x20 || ch == 0x7f) {
                char sz[5];
                std::snprintf(sz, sizeof(sz), "\\x%02x", ch);
                *pOut += sz;
            } else {
                *pOut += char(ch);
            }
        }
    }
    *pOut += '"';
}

std::string TextOfStore(const SStore &store)
{
    std::string text = std::string(kszFileHeader) + "\n";
    for (const auto &[lower, key] : store.keys) {
        if (key.path.empty() && key.values.empty())
            continue;
        text += "key ";
        AppendQuoted(&text, key.path);
        text += "\n";
        for (const SValue &value : key.values) {
            if (value.type == kTypeDword) {
                uint32_t dw = 0;
                std::memcpy(&dw, value.data.data(), sizeof(dw));
                text += "dword ";
                AppendQuoted(&text, value.name);
                text += " " + std::to_string(dw) + "\n";
            } else {
                text += "sz ";
                AppendQuoted(&text, value.name);
                text += " ";
                AppendQuoted(&text, value.data);
                text += "\n";
            }
        }
    }
    return text;
}

int HexDigit(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    return -1;
}

// Reads a quoted text at *ppch and moves past it; false on a malformed one.
bool FReadQuoted(const char **ppch, const char *pchEnd, std::string *pOut)
{
    const char *pch = *ppch;
    if (pch >= pchEnd || *pch != '"')
        return false;
    pOut->clear();
    for (++pch; pch < pchEnd; ++pch) {
        if (*pch == '"') {
            *ppch = pch + 1;
            return true;
        }
        if (*pch != '\\') {
            *pOut += *pch;
            continue;
        }
        if (++pch >= pchEnd)
            return false;
        switch (*pch) {
        case '"':
        case '\\':
            *pOut += *pch;
            break;
        case 'n':
            *pOut += '\n';
            break;
        case 'r':
            *pOut += '\r';
            break;
        case 't':
            *pOut += '\t';
            break;
        case 'x': {
            if (pchEnd - pch < 3 || HexDigit(pch[1]) < 0 || HexDigit(pch[2]) < 0)
                return false;
            *pOut += char(HexDigit(pch[1]) * 16 + HexDigit(pch[2]));
            pch += 2;
            break;
        }
        default:
            return false;
        }
    }
    return false;
}

bool FReadWord(const char **ppch, const char *pchEnd, const char *pszWord)
{
    const size_t cch = std::strlen(pszWord);
    if (size_t(pchEnd - *ppch) < cch || std::memcmp(*ppch, pszWord, cch) != 0)
        return false;
    *ppch += cch;
    return true;
}

// Parses one line into the tree; false with a reason on anything unexpected.
bool FParseLine(const char *pch, const char *pchEnd, std::map<std::string, SKey> *pKeys, SKey **ppKey,
                const char **ppszWhy)
{
    std::string name;
    if (FReadWord(&pch, pchEnd, "key ")) {
        std::string path;
        if (!FReadQuoted(&pch, pchEnd, &path) || pch != pchEnd) {
            *ppszWhy = "malformed key line";
            return false;
        }
        path = JoinPath("", path.c_str());
        auto [it, fNew] = pKeys->try_emplace(Lower(path), SKey{path, {}});
        if (!fNew && !path.empty()) {
            *ppszWhy = "key listed twice";
            return false;
        }
        *ppKey = &it->second;
        return true;
    }
    SValue value;
    if (FReadWord(&pch, pchEnd, "dword ")) {
        value.type = kTypeDword;
        if (!FReadQuoted(&pch, pchEnd, &value.name) || !FReadWord(&pch, pchEnd, " ")) {
            *ppszWhy = "malformed dword line";
            return false;
        }
        const std::string digits(pch, pchEnd);
        char *pchStop = nullptr;
        errno = 0;
        const unsigned long long ull = std::strtoull(digits.c_str(), &pchStop, 10);
        if (digits.empty() || digits[0] < '0' || digits[0] > '9' || *pchStop != '\0' || errno ||
            ull > UINT32_MAX) {
            *ppszWhy = "malformed dword value";
            return false;
        }
        const uint32_t dw = uint32_t(ull);
        value.data.assign(reinterpret_cast<const char *>(&dw), sizeof(dw));
    } else if (FReadWord(&pch, pchEnd, "sz ")) {
        value.type = kTypeSz;
        if (!FReadQuoted(&pch, pchEnd, &value.name) || !FReadWord(&pch, pchEnd, " ") ||
            !FReadQuoted(&pch, pchEnd, &value.data) || pch != pchEnd) {
            *ppszWhy = "malformed text line";
            return false;
        }
    } else {
        *ppszWhy = "unknown line";
        return false;
    }
    if (!*ppKey) {
        *ppszWhy = "value before any key";
        return false;
    }
    if (PValue(**ppKey, value.name.c_str())) {
        *ppszWhy = "value listed twice";
        return false;
    }
    (*ppKey)->values.push_back(std::move(value));
    return true;
}

// Parses the whole file; on failure *piLine and *ppszWhy tell where.
bool FParseStore(const std::string &text, std::map<std::string, SKey> *pKeys, int *piLine,
                 const char **ppszWhy)
{
    SKey *pKey = nullptr;
    size_t ich = 0;
    for (int iLine = 1; ich < text.size(); ++iLine) {
        size_t ichEnd = text.find('\n', ich);
        if (ichEnd == std::string::npos) {
            *piLine = iLine;
            *ppszWhy = "last line not terminated";
            return false;
        }
        const char *pch = text.data() + ich;
        const char *pchEnd = text.data() + ichEnd;
        const bool fOk = iLine == 1 ? std::string(pch, pchEnd) == kszFileHeader
                                    : FParseLine(pch, pchEnd, pKeys, &pKey, ppszWhy);
        if (!fOk) {
            if (iLine == 1)
                *ppszWhy = "unknown header";
            *piLine = iLine;
            return false;
        }
        ich = ichEnd + 1;
    }
    if (text.empty()) {
        *piLine = 1;
        *ppszWhy = "empty file";
        return false;
    }
    return true;
}

// --- loading and saving ------------------------------------------------------------------

enum class ReadResultk
{
    Ok,
    Missing,
    Failed,
};

ReadResultk ReadWholeFile(const std::string &path, std::string *pText)
{
    FILE *pfile = std::fopen(path.c_str(), "rb");
    if (!pfile)
        return errno == ENOENT ? ReadResultk::Missing : ReadResultk::Failed;
    pText->clear();
    char buf[65536];
    size_t cb;
    while ((cb = std::fread(buf, 1, sizeof(buf), pfile)) > 0 && pText->size() <= kcbFileMax)
        pText->append(buf, cb);
    const bool fOk = !std::ferror(pfile) && pText->size() <= kcbFileMax;
    std::fclose(pfile);
    return fOk ? ReadResultk::Ok : ReadResultk::Failed;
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

void LoadLocked(SStore &store)
{
    store.fLoaded = true;
    store.fWritable = true;
    store.keys.clear();
    store.keys.try_emplace("", SKey{});
    const std::string path = StoreFilePath();
    if (path.empty()) {
        std::fprintf(stderr, "registry: no per-user config folder; settings will not be saved\n");
        store.fWritable = false;
        return;
    }
    std::string text;
    const ReadResultk resultk = ReadWholeFile(path, &text);
    if (resultk == ReadResultk::Missing)
        return;
    int iLine = 0;
    const char *pszWhy = "unreadable";
    std::map<std::string, SKey> keys;
    keys.try_emplace("", SKey{});
    if (resultk == ReadResultk::Ok && FParseStore(text, &keys, &iLine, &pszWhy)) {
        store.keys = std::move(keys);
        return;
    }
    const std::string aside = MoveAside(path);
    if (aside.empty()) {
        std::fprintf(stderr,
                     "registry: \"%s\" is damaged (line %d: %s) and could not be moved aside; "
                     "starting with an empty tree that will not be saved\n",
                     path.c_str(), iLine, pszWhy);
        store.fWritable = false;
        return;
    }
    std::fprintf(stderr,
                 "registry: \"%s\" is damaged (line %d: %s); kept as \"%s\", starting with an "
                 "empty tree\n",
                 path.c_str(), iLine, pszWhy, aside.c_str());
}

SStore &LoadedStore()
{
    SStore &store = Store();
    if (!store.fLoaded)
        LoadLocked(store);
    return store;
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

// Writes the tree to a temporary file and renames it over the store file.
bool FSaveLocked(const SStore &store)
{
    if (!store.fWritable)
        return false;
    const std::string path = StoreFilePath();
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string temp = path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool fWritten = FWriteAll(fd, TextOfStore(store)) && ::fsync(fd) == 0;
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
    return true;
}

uint32_t OpenOrCreate(HKey root, const char *pszSubKey, HKey *phkOut, bool fCreate)
{
    if (!root || !pszSubKey || !phkOut)
        return kInvalidParameter;
    *phkOut = nullptr;
    const std::string path = JoinPath(root->path, pszSubKey);
    SStore &store = Store();
    std::lock_guard<std::mutex> guard(store.lock);
    LoadedStore();
    if (!store.keys.count(Lower(path))) {
        if (!fCreate)
            return kNotFound;
        // Create every missing key along the path, then save; undo on failure.
        std::vector<std::string> created;
        for (size_t ich = 0; ich != std::string::npos;) {
            ich = path.find('\\', ich + 1);
            const std::string prefix = path.substr(0, ich);
            if (store.keys.try_emplace(Lower(prefix), SKey{prefix, {}}).second)
                created.push_back(Lower(prefix));
        }
        if (!FSaveLocked(store)) {
            for (const std::string &lower : created)
                store.keys.erase(lower);
            return kWriteFault;
        }
    }
    *phkOut = new SKeyHandle{path};
    return kOk;
}

} // namespace

HKey CurrentUser()
{
    return &s_hkCurrentUser;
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
    if (hk != &s_hkCurrentUser)
        delete hk;
    return kOk;
}

uint32_t QueryValue(HKey hk, const char *pszName, uint32_t *pType, void *pvData, uint32_t *pcbData)
{
    if (!hk || !pszName || (pvData && !pcbData))
        return kInvalidParameter;
    SStore &store = Store();
    std::lock_guard<std::mutex> guard(store.lock);
    auto it = LoadedStore().keys.find(Lower(hk->path));
    SValue *pvalue = it == store.keys.end() ? nullptr : PValue(it->second, pszName);
    if (!pvalue)
        return kNotFound;
    if (pType)
        *pType = pvalue->type;
    const uint32_t cb = uint32_t(pvalue->data.size());
    if (pvData && *pcbData < cb) {
        *pcbData = cb;
        return kMoreData;
    }
    if (pvData)
        std::memcpy(pvData, pvalue->data.data(), cb);
    if (pcbData)
        *pcbData = cb;
    return kOk;
}

uint32_t SetValue(HKey hk, const char *pszName, uint32_t type, const void *pvData, uint32_t cbData)
{
    if (!hk || !pszName || std::strlen(pszName) > kcchNameMax || (cbData && !pvData) || cbData > kcbValueMax)
        return kInvalidParameter;
    if ((type != kTypeDword && type != kTypeSz) || (type == kTypeDword && cbData != sizeof(uint32_t)))
        return kInvalidParameter;
    SStore &store = Store();
    std::lock_guard<std::mutex> guard(store.lock);
    auto it = LoadedStore().keys.find(Lower(hk->path));
    if (it == store.keys.end())
        return kNotFound;
    SKey &key = it->second;
    SValue next{pszName, type,
                cbData ? std::string(static_cast<const char *>(pvData), cbData) : std::string()};
    SValue *pvalue = PValue(key, pszName);
    if (pvalue) {
        SValue previous = *pvalue;
        *pvalue = std::move(next);
        if (!FSaveLocked(store)) {
            *PValue(key, pszName) = std::move(previous);
            return kWriteFault;
        }
    } else {
        key.values.push_back(std::move(next));
        if (!FSaveLocked(store)) {
            key.values.pop_back();
            return kWriteFault;
        }
    }
    return kOk;
}

void Unload()
{
    SStore &store = Store();
    std::lock_guard<std::mutex> guard(store.lock);
    store.fLoaded = false;
    store.keys.clear();
}

} // namespace reg
