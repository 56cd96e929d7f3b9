#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

// The crash annotations as MessagePack records, written at crash time into memory committed at
// start-up, so that writing them allocates nothing. A blob is one header record
// {0: 0, 1: "ZQEFD"}, one entry record {0: 2, 2: key, 3: value} per annotation and one end
// record {0: 1}; the minidump carries the blob.
namespace qv {

// The block the records rest in. Laid out like a stack: the records are gathered below its top
// and moved up against the top when a writing period ends. The lock is held from Begin to End,
// so two reports cannot interleave; the writer's thread owns the block in between.
class StructuredDataCarrier
{
public:
    static constexpr uint32_t kcbCrashData = 524288; // what a crash report keeps
    static constexpr uint32_t kcbStackSlack = 512;   // room above the records
    static constexpr uint32_t kcbAlign = 16;

    StructuredDataCarrier() = default;
    StructuredDataCarrier(const StructuredDataCarrier &) = delete;
    StructuredDataCarrier &operator=(const StructuredDataCarrier &) = delete;

    // Commits capacity + kcbStackSlack bytes; false when the memory cannot be had.
    bool Create(uint32_t cbCapacity);
    void Begin();
    // Takes what fits of the bytes and returns how many it took (0 once full).
    uint32_t Write(const void *pv, uint32_t cb);
    void End();
    void Destroy();

    uint32_t CbCapacity() const { return m_cbCapacity; }
    // The records of the last writing period; read them outside Begin..End.
    const uint8_t *PbData() const { return m_pbDataStart; }
    uint32_t CbData() const { return m_cbLength; }
    // The top of the block, 16-byte aligned; the records end at most here.
    const uint8_t *PbTop() const { return m_pbStackTop; }

private:
    std::mutex m_lock;
    std::unique_ptr<uint8_t[]> m_pbBlock;
    uint32_t m_cbCapacity = 0;
    uint32_t m_cbLength = 0;
    uint8_t *m_pbStackTop = nullptr;
    uint8_t *m_pbDataStart = nullptr;
};

} // namespace qv

namespace zqe {

// Record keys and kinds (the reader in qvdumpreader.cpp decodes the same records).
constexpr uint32_t kKeyKind = 0;
constexpr uint32_t kKeyTag = 1;
constexpr uint32_t kKeyName = 2;
constexpr uint32_t kKeyValue = 3;
constexpr uint32_t kKindHeader = 0;
constexpr uint32_t kKindEnd = 1;
constexpr uint32_t kKindEntry = 2;
constexpr char kszTag[] = "ZQEFD";

// A record writer over a byte sink. Records are written piece by piece; the sink is flushed
// after each record while flushEachRecord is set.
class StructuredData
{
public:
    class DataWriter
    {
    public:
        virtual uint32_t Write(const void *pv, uint32_t cb) = 0;
        virtual void Flush() = 0;
        virtual ~DataWriter() = default;
    };
    class WindowsUserdataWriter;
    class StructuredWindowsData;

    virtual ~StructuredData() = default;

    void AddEntry(const char *pszKey, const char *pszValue);
    // Writes the end record, once.
    void Finish();

protected:
    explicit StructuredData(DataWriter *pWriter) : m_pWriter(pWriter) {}
    void WriteHeader();

private:
    void WriteMapHeader(uint32_t cEntry);
    // A value inline in one byte up to nInlineMax, else a tag and 1, 2 or 4 bytes big-endian.
    void WriteSized(uint32_t n, uint32_t nInlineMax, uint8_t bInline, const uint8_t (&abTag)[3]);
    void WriteUInt(uint32_t u);
    void WriteString(const char *psz);
    void EndRecord();

    bool m_fFlushEachRecord = true;
    DataWriter *m_pWriter;
    bool m_fEnded = false;
};

// Appends to a carrier; ends the carrier's writing period when destroyed.
class StructuredData::WindowsUserdataWriter final : public DataWriter
{
public:
    explicit WindowsUserdataWriter(qv::StructuredDataCarrier *pCarrier) : m_pCarrier(pCarrier) {}
    ~WindowsUserdataWriter() override { m_pCarrier->End(); }
    uint32_t Write(const void *pv, uint32_t cb) override { return m_pCarrier->Write(pv, cb); }
    void Flush() override {}

private:
    qv::StructuredDataCarrier *m_pCarrier;
};

// One blob on a carrier: construction begins the writing period and writes the header; the
// destructor finishes the blob when needed and ends the period.
class StructuredData::StructuredWindowsData final : public StructuredData
{
public:
    explicit StructuredWindowsData(qv::StructuredDataCarrier *pCarrier);
    ~StructuredWindowsData() override { Finish(); }

private:
    struct SBegun
    {
        explicit SBegun(qv::StructuredDataCarrier *pCarrier) { pCarrier->Begin(); }
    };
    SBegun m_begun; // begins the period before the writer exists
    WindowsUserdataWriter m_writer;
};

} // namespace zqe
