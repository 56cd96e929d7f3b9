#pragma once

#include "extern/qvapp/Src/qvcrashcontext.h"
#include "extern/qvapp/Src/qvminidump.h"
#include "tests/extern/qvapp/scopedhome.h"

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace qmtest {

// A dump file taken apart into its header and its streams by type.
struct SDump
{
    bool fValid = false;
    qv::SQvDumpHeader header = {};
    std::map<uint32_t, std::string> streams;

    bool FHas(qv::QvDumpStream type) const { return streams.count(type) != 0; }
    const std::string &Stream(qv::QvDumpStream type) const { return streams.at(type); }

    qv::SQvDumpException Exception() const
    {
        qv::SQvDumpException ex = {};
        if (FHas(qv::kDumpStreamException))
            std::memcpy(&ex, Stream(qv::kDumpStreamException).data(), sizeof(ex));
        return ex;
    }

    // The registers by name.
    std::map<std::string, uint64_t> Registers() const
    {
        std::map<std::string, uint64_t> regs;
        if (!FHas(qv::kDumpStreamRegisters))
            return regs;
        const std::string &data = Stream(qv::kDumpStreamRegisters);
        qv::SQvDumpRegisters head = {};
        std::memcpy(&head, data.data(), sizeof(head));
        for (uint32_t i = 0; i < head.cRegister; ++i) {
            qv::SQvRegister reg = {};
            std::memcpy(&reg, data.data() + sizeof(head) + i * sizeof(reg), sizeof(reg));
            regs[std::string(reg.szName, strnlen(reg.szName, sizeof(reg.szName)))] = reg.value;
        }
        return regs;
    }
};

inline SDump ReadDump(const std::string &path)
{
    SDump dump;
    const std::string bytes = ReadFile(path);
    if (bytes.size() < sizeof(dump.header))
        return dump;
    std::memcpy(&dump.header, bytes.data(), sizeof(dump.header));
    if (std::memcmp(dump.header.magic, qv::kszDumpMagic, sizeof(dump.header.magic)) != 0)
        return dump;
    size_t ib = sizeof(dump.header);
    for (uint32_t i = 0; i < dump.header.cStream; ++i) {
        qv::SQvDumpStreamHeader stream = {};
        if (ib + sizeof(stream) > bytes.size())
            return dump;
        std::memcpy(&stream, bytes.data() + ib, sizeof(stream));
        ib += sizeof(stream);
        if (ib + stream.cb > bytes.size())
            return dump;
        dump.streams[stream.type] = bytes.substr(ib, stream.cb);
        ib += (stream.cb + qv::kcbDumpStreamAlign - 1) / qv::kcbDumpStreamAlign * qv::kcbDumpStreamAlign;
    }
    dump.fValid = ib == bytes.size();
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
