#pragma once

#include <cstdint>
#include <string>

// The certificates that server chains must lead to: the system's store and, when a file is
// named, the certificates in it as well. Loaded once before any connection uses it; read-only
// afterwards, so any number of workers may verify against it at once.
class CHttpTrust
{
public:
    CHttpTrust();
    ~CHttpTrust();
    CHttpTrust(const CHttpTrust &) = delete;
    CHttpTrust &operator=(const CHttpTrust &) = delete;

    // Replaces what was loaded. False when no certificate at all could be loaded (every secure
    // request will then fail verification) or the named file does not load.
    bool FLoad(const char *pszExtraFile);
    void *PvChain() const { return m_pvChain; }

private:
    void *m_pvChain; // the parsed chain
};

// One connection to a server, plain or over TLS with the server's certificate verified against
// the trust and the host name. Used by one worker at a time; a blocking call is bounded by the
// time-outs given at connect.
class CHttpConnection
{
public:
    CHttpConnection() = default;
    ~CHttpConnection();
    CHttpConnection(const CHttpConnection &) = delete;
    CHttpConnection &operator=(const CHttpConnection &) = delete;

    // 0 when connected, else the error (errno, or the TLS layer's code as unsigned).
    uint32_t Connect(const std::string &strHost, uint16_t port, bool fSecure, const CHttpTrust *ptrust,
                     int32_t msConnect, int32_t msSend, int32_t msReceive);
    bool FMatches(const std::string &strHost, uint16_t port, bool fSecure) const
    {
        return m_fd >= 0 && m_port == port && m_fSecure == fSecure && m_strHost == strHost;
    }
    // A kept connection is fit for another request: nothing unread and nothing arrived since,
    // not even the server's close.
    bool FIdleAlive() const;
    // Every byte, or false with the error recorded.
    bool FSend(const uint8_t *pb, int cb);
    // Bytes read (buffered bytes first), 0 at the end of the stream, -1 on an error (recorded).
    int Recv(uint8_t *pb, int cbMax);
    // One line without its CR LF; false at an error, the end of the stream, or past cchMax.
    bool FReadLine(std::string *pstr, int cchMax);
    void Close();

    uint32_t ErrLast() const { return m_errLast; }
    // The socket, -1 when closed.
    int Fd() const { return m_fd; }

private:
    int RecvRaw(uint8_t *pb, int cbMax);

    int m_fd = -1;
    bool m_fSecure = false;
    uint16_t m_port = 0;
    std::string m_strHost;
    struct STls;
    STls *m_ptls = nullptr;
    uint32_t m_errLast = 0;
    uint8_t m_abPending[16384]; // read ahead, so that small slices cost no system call each
    int m_ibPending = 0;
    int m_cbPending = 0;
};
