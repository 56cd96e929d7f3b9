#include "ne/file/fileinstream.h"

#include "ne/core/allocstack.h"
#include "ne/core/heap.h"
#include "ne/file/fapath.h"

#include <cstring>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

CFileInStream::~CFileInStream()
{
    CFileInStream::Close();
}

bool CFileInStream::Open(const char *pszPath, int32_t mode)
{
    Close();
    m_mode = mode;
    if (!pszPath)
        return false;
    CAllocStackFrame frame;
    const size_t cch = std::strlen(pszPath);
    auto *pchNorm = static_cast<char *>(frame.PStack()->PvAllocRaw(cch + 1, 1));
    auto *pchHost = static_cast<char *>(frame.PStack()->PvAllocRaw(cch + 1, 1));
    std::memcpy(pchNorm, pszPath, cch + 1);
    // The host's file names are case-sensitive: the path keeps its spelling.
    FaNormalisePath(pchNorm, false);
    if (!FaPlatformPath(pchNorm, pchHost, int(cch + 1)))
        return false;

    std::FILE *pfile = nullptr;
    if (mode & kfModeSequential) {
        const int fd = ::open(pchHost, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        pfile = ::fdopen(fd, "rb");
        if (!pfile) {
            ::close(fd);
            return false;
        }
    } else {
        pfile = std::fopen(pchHost, "rbe");
        if (!pfile)
            return false;
    }
    m_pbBuffer = static_cast<uint8_t *>(PvAllocAligned(m_cbBuffer, 16));
    if (!m_pbBuffer) {
        std::fclose(pfile);
        return false;
    }
    m_pfile = pfile;
    m_fOwnsFile = 1;
    return true;
}

void CFileInStream::Refill(uint64_t *pcb, const uint8_t **ppb)
{
    m_ibBufferStart = m_ibNextRead;
    const uint64_t cb = m_pfile ? std::fread(m_pbBuffer, 1, size_t(m_cbBuffer), m_pfile) : 0;
    m_cbBufferFill = cb;
    m_ibNextRead += cb;
    *pcb = cb;
    *ppb = m_pbBuffer;
}

uint64_t CFileInStream::Size()
{
    if (!m_fSizeKnown && m_pfile) {
        const off_t ibWas = ::ftello(m_pfile);
        if (ibWas >= 0 && ::fseeko(m_pfile, 0, SEEK_END) == 0) {
            const off_t cb = ::ftello(m_pfile);
            if (cb >= 0) {
                m_cbSize = uint64_t(cb);
                m_fSizeKnown = 1;
            }
            (void)::fseeko(m_pfile, ibWas, SEEK_SET);
        }
    }
    return m_cbSize;
}

void CFileInStream::Close()
{
    if (m_pfile) {
        if (m_fOwnsFile)
            std::fclose(m_pfile);
        m_pfile = nullptr;
        m_cbSize = 0;
        m_fSizeKnown = 0;
    }
    MemFree(m_pbBuffer);
    m_pbBuffer = nullptr;
    m_ibNextRead = 0;
    m_ibBufferStart = 0;
    m_cbBufferFill = 0;
    CInStream::Close();
}

void CFileInStream::Seek(int64_t off, int32_t origin)
{
    static constexpr int s_aorigin[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (!m_pfile || origin < 0 || origin > 2)
        return;
    // The stdio offset runs ahead of the reader by what the buffer still
    // holds; a seek from the current offset means the reader's offset.
    if (origin == 1)
        off -= int64_t(m_cbAvail);
    if (::fseeko(m_pfile, off_t(off), s_aorigin[origin]) != 0)
        return;
    const off_t ib = ::ftello(m_pfile);
    if (ib < 0)
        return;
    m_ibNextRead = uint64_t(ib);
    m_ibBufferStart = uint64_t(ib);
    m_pbCur = m_pbBuffer;
    m_cbAvail = 0;
}
