#pragma once

#include "extern/qvapp/Src/qvdumpreader.h"
#include "extern/qvapp/Src/qvminidump.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qmtest {

using SDump = qv::SQvDumpFile;

inline SDump ReadDump(const std::string &path)
{
    SDump dump;
    qv::FReadDumpFile(path, &dump);
    return dump;
}

// Every dump file below a folder.
inline std::vector<std::string> FindDumps(const std::string &root)
{
    std::vector<std::string> paths;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->path().extension() == qv::kszDumpExtension)
            paths.push_back(it->path().string());
    }
    return paths;
}

} // namespace qmtest
