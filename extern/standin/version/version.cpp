#include "extern/standin/version/version.h"

#include "extern/standin/modules/modules.h"

#include <mutex>
#include <optional>

namespace version {
namespace {

constexpr char kszStringBlock[] = "\\StringFileInfo\\";
constexpr uint32_t kVersionMS = (0u << 16) | 1u;
constexpr uint32_t kVersionLS = 0;

// Guarded by lock; unset until a test replaces the build's resource.
struct SState
{
    std::mutex lock;
    bool fReplaced = false;
    std::optional<SVersionInfo> info;
};

SState &State()
{
    static SState s_state;
    return s_state;
}

} // namespace

SVersionInfo BuildVersionInfo()
{
    SVersionInfo info;
    info.fileVersionMS = kVersionMS;
    info.fileVersionLS = kVersionLS;
    info.strings["040904b0\\ProductName"] = u"Quillmarch";
    info.strings["040904b0\\CompanyName"] = u"Corvello";
    return info;
}

bool FReadFileVersionInfo(const std::string &path, SVersionInfo *pinfo)
{
    if (!pinfo || path.empty() || path != modules::ModuleFileName(nullptr))
        return false;
    SState &state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.fReplaced) {
        *pinfo = BuildVersionInfo();
        return true;
    }
    if (!state.info)
        return false;
    *pinfo = *state.info;
    return true;
}

bool FQueryString(const SVersionInfo &info, const std::string &block, std::u16string *pText)
{
    const std::string prefix = kszStringBlock;
    if (block.compare(0, prefix.size(), prefix) != 0)
        return false;
    const auto it = info.strings.find(block.substr(prefix.size()));
    if (it == info.strings.end())
        return false;
    *pText = it->second;
    return true;
}

void SetProgramVersionInfo(const SVersionInfo &info)
{
    SState &state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.fReplaced = true;
    state.info = info;
}

void RemoveProgramVersionInfo()
{
    SState &state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.fReplaced = true;
    state.info.reset();
}

void Reset()
{
    SState &state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.fReplaced = false;
    state.info.reset();
}

} // namespace version
