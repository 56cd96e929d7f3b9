#pragma once

#include "ne/core/stream.h"

#include <cstdio>

// Input stream over a file opened through the standard I/O library, read
// through a 1024-byte buffer. Unlike a memory stream it can seek; after a
// seek its position comes from Tell, not from the consumed count.
class CFileInStream : public CInStream
{
public:
    static constexpr uint64_t kcbBufferDefault = 1024;
    // Open modes.
    static constexpr int32_t kfModeSequential = 0x2; // the file is read front to back

    explicit CFileInStream(uint32_t grf) : CInStream(grf) {}
    ~CFileInStream() override;

    // Closes what was open, then opens the path for reading. False, with
    // nothing allocated, when the file cannot be opened.
    bool Open(const char *pszPath, int32_t mode);

    void Refill(uint64_t *pcb, const uint8_t **ppb) override;
    uint64_t Size() override;
    void Close() override;
    // A failing seek leaves the stream as it was.
    void Seek(int64_t off, int32_t origin) override;
    uint64_t Position() override { return Tell(); }
    // The file offset of the next unread byte.
    uint64_t Tell() const { return m_ibBufferStart + (m_pbCur ? uint64_t(m_pbCur - m_pbBuffer) : 0); }

    std::FILE *m_pfile = nullptr;
    uint64_t m_cbSize = 0;   // cached once size-known is set
    uint8_t m_fOwnsFile = 1; // the FILE is closed with the stream
    uint8_t m_fSizeKnown = 0;
    uint64_t m_ibNextRead = 0;    // file offset after the last read
    uint64_t m_ibBufferStart = 0; // file offset of the buffer's first byte
    uint64_t m_cbBufferFill = 0;  // bytes of the last read
    uint64_t m_cbBuffer = kcbBufferDefault;
    uint8_t *m_pbBuffer = nullptr; // allocated by Open
};
