#include "extern/qvapp/Src/qvdumpreader.h"

#include "extern/qvapp/Src/qvcrashcontext.h"
#include "extern/qvapp/Src/qvstructureddata.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace qv {
namespace {

using zqe::kKeyKind;
using zqe::kKeyName;
using zqe::kKeyTag;
using zqe::kKeyValue;
using zqe::kKindEnd;
using zqe::kKindEntry;
using zqe::kKindHeader;

// A MessagePack cursor over the few forms the records use: maps, unsigned integers and texts.
class CUnpacker
{
public:
    explicit CUnpacker(const std::string &bytes) : m_bytes(bytes) {}
    bool FDone() const { return m_ib >= m_bytes.size(); }

    bool FMapHeader(uint32_t *pc)
    {
        uint8_t b;
        if (!FByte(&b))
            return false;
        if ((b & 0xf0) == 0x80) {
            *pc = b & 0x0f;
            return true;
        }
        return (b == 0xde && FBigEndian(2, pc)) || (b == 0xdf && FBigEndian(4, pc));
    }
    bool FUInt(uint32_t *pu)
    {
        uint8_t b;
        if (!FByte(&b))
            return false;
        if (b < 0x80) {
            *pu = b;
            return true;
        }
        return (b == 0xcc && FBigEndian(1, pu)) || (b == 0xcd && FBigEndian(2, pu)) ||
               (b == 0xce && FBigEndian(4, pu));
    }
    bool FString(std::string *ps)
    {
        uint8_t b;
        uint32_t cb = 0;
        if (!FByte(&b))
            return false;
        if ((b & 0xe0) == 0xa0)
            cb = b & 0x1f;
        else if (!((b == 0xd9 && FBigEndian(1, &cb)) || (b == 0xda && FBigEndian(2, &cb)) ||
                   (b == 0xdb && FBigEndian(4, &cb))))
            return false;
        if (cb > m_bytes.size() - m_ib)
            return false;
        ps->assign(m_bytes, m_ib, cb);
        m_ib += cb;
        return true;
    }

private:
    bool FByte(uint8_t *pb)
    {
        if (FDone())
            return false;
        *pb = uint8_t(m_bytes[m_ib++]);
        return true;
    }
    bool FBigEndian(int cb, uint32_t *pu)
    {
        *pu = 0;
        for (int i = 0; i < cb; ++i) {
            uint8_t b;
            if (!FByte(&b))
                return false;
            *pu = *pu << 8 | b;
        }
        return true;
    }

    const std::string &m_bytes;
    size_t m_ib = 0;
};

void Append(std::string *ptext, const char *pszFormat, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string *ptext, const char *pszFormat, ...)
{
    char sz[1024];
    va_list args;
    va_start(args, pszFormat);
    const int cch = std::vsnprintf(sz, sizeof(sz), pszFormat, args);
    va_end(args);
    if (cch > 0)
        ptext->append(sz, std::min(size_t(cch), sizeof(sz) - 1));
}

// Each non-empty line of a text stream as "key = line".
void AppendLines(std::string *ptext, const char *pszKey, const std::string &text)
{
    size_t ich = 0;
    while (ich < text.size()) {
        size_t ichEnd = text.find('\n', ich);
        if (ichEnd == std::string::npos)
            ichEnd = text.size();
        std::string line = text.substr(ich, ichEnd - ich);
        line.resize(strnlen(line.c_str(), line.size())); // the comment ends in a zero
        if (!line.empty())
            *ptext += std::string(pszKey) + " = " + line + "\n";
        ich = ichEnd + 1;
    }
}

} // namespace

SQvDumpException SQvDumpFile::Exception() const
{
    SQvDumpException ex = {};
    if (FHas(kDumpStreamException) && Stream(kDumpStreamException).size() >= sizeof(ex))
        std::memcpy(&ex, Stream(kDumpStreamException).data(), sizeof(ex));
    return ex;
}

std::vector<std::pair<std::string, uint64_t>> SQvDumpFile::RegisterList() const
{
    std::vector<std::pair<std::string, uint64_t>> regs;
    if (!FHas(kDumpStreamRegisters))
        return regs;
    const std::string &data = Stream(kDumpStreamRegisters);
    SQvDumpRegisters head = {};
    if (data.size() < sizeof(head))
        return regs;
    std::memcpy(&head, data.data(), sizeof(head));
    const size_t cFit = (data.size() - sizeof(head)) / sizeof(SQvRegister);
    for (size_t i = 0; i < head.cRegister && i < cFit; ++i) {
        SQvRegister reg = {};
        std::memcpy(&reg, data.data() + sizeof(head) + i * sizeof(reg), sizeof(reg));
        regs.emplace_back(std::string(reg.szName, strnlen(reg.szName, sizeof(reg.szName))), reg.value);
    }
    return regs;
}

std::map<std::string, uint64_t> SQvDumpFile::Registers() const
{
    const std::vector<std::pair<std::string, uint64_t>> list = RegisterList();
    return {list.begin(), list.end()};
}

bool FReadDumpFile(const std::string &path, SQvDumpFile *pdump)
{
    *pdump = SQvDumpFile{};
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < sizeof(pdump->header))
        return true;
    std::memcpy(&pdump->header, bytes.data(), sizeof(pdump->header));
    if (std::memcmp(pdump->header.magic, kszDumpMagic, sizeof(pdump->header.magic)) != 0)
        return true;
    pdump->fReadable = true;
    size_t ib = sizeof(pdump->header);
    for (uint32_t i = 0; i < pdump->header.cStream; ++i) {
        SQvDumpStreamHeader stream = {};
        if (bytes.size() - ib < sizeof(stream))
            return true;
        std::memcpy(&stream, bytes.data() + ib, sizeof(stream));
        ib += sizeof(stream);
        const size_t cbPadded =
            (size_t(stream.cb) + kcbDumpStreamAlign - 1) / kcbDumpStreamAlign * kcbDumpStreamAlign;
        if (bytes.size() - ib < cbPadded)
            return true;
        pdump->streams[stream.type] = bytes.substr(ib, stream.cb);
        pdump->order.push_back(stream.type);
        ib += cbPadded;
    }
    pdump->fValid = ib == bytes.size();
    return true;
}

bool FDecodeCrashData(const std::string &bytes, std::vector<SQvCrashDataEntry> *pentries, bool *pfEnded)
{
    *pfEnded = false;
    CUnpacker unpack(bytes);
    bool fHeader = false;
    while (!unpack.FDone() && !*pfEnded) {
        uint32_t cField = 0;
        if (!unpack.FMapHeader(&cField))
            return false;
        uint32_t kind = UINT32_MAX;
        std::string magic;
        SQvCrashDataEntry entry;
        for (uint32_t i = 0; i < cField; ++i) {
            uint32_t key = 0;
            if (!unpack.FUInt(&key))
                return false;
            const bool fOk = key == kKeyKind    ? unpack.FUInt(&kind)
                             : key == kKeyTag   ? unpack.FString(&magic)
                             : key == kKeyName  ? unpack.FString(&entry.key)
                             : key == kKeyValue ? unpack.FString(&entry.value)
                                                : false;
            if (!fOk)
                return false;
        }
        if (!fHeader) {
            if (kind != kKindHeader || magic != zqe::kszTag)
                return false;
            fHeader = true;
        } else if (kind == kKindEntry) {
            pentries->push_back(std::move(entry));
        } else if (kind == kKindEnd) {
            *pfEnded = true;
        } else {
            return false;
        }
    }
    return fHeader;
}

namespace {

bool FHasException(const SQvDumpFile &dump)
{
    return dump.FHas(kDumpStreamException);
}

std::string HexOf(uint64_t u)
{
    char sz[24];
    std::snprintf(sz, sizeof(sz), "0x%016" PRIx64, u);
    return sz;
}

} // namespace

bool FDumpText(const SQvDumpFile &dump, std::string *ptext)
{
    const SQvDumpHeader &h = dump.header;
    Append(ptext, "version = %u\nprocess = %u\nthread = %u\n", h.version, h.processId, h.threadId);
    Append(ptext, "time = %04u-%02u-%02u %02u:%02u:%02u.%03u\n", h.time.wYear, h.time.wMonth, h.time.wDay,
           h.time.wHour, h.time.wMinute, h.time.wSecond, h.time.wMilliseconds);
    if (FHasException(dump)) {
        const SQvDumpException ex = dump.Exception();
        Append(ptext,
               "exception.code = 0x%08x\nexception.signal = %d\nexception.signal_code = %d\n"
               "exception.thread = %u\nexception.fault_address = 0x%016" PRIx64 "\n"
               "exception.address = 0x%016" PRIx64 "\n",
               ex.code, ex.signal, ex.signalCode, ex.threadId, ex.faultAddress, ex.exceptionAddress);
    }
    for (const auto &reg : dump.RegisterList())
        *ptext += "register." + reg.first + " = " + HexOf(reg.second) + "\n";
    if (dump.FHas(kDumpStreamModules))
        AppendLines(ptext, "module", dump.Stream(kDumpStreamModules));
    if (dump.FHas(kDumpStreamComment))
        AppendLines(ptext, "log", dump.Stream(kDumpStreamComment));
    bool fDataWhole = true;
    if (dump.FHas(kDumpStreamCrashData)) {
        std::vector<SQvCrashDataEntry> entries;
        bool fEnded = false;
        fDataWhole = FDecodeCrashData(dump.Stream(kDumpStreamCrashData), &entries, &fEnded) && fEnded;
        for (const SQvCrashDataEntry &entry : entries)
            *ptext += "data." + entry.key + " = " + entry.value + "\n";
    }
    const bool fComplete = dump.fValid && fDataWhole;
    *ptext += fComplete ? "status = complete\n" : "status = incomplete\n";
    return fComplete;
}

} // namespace qv
