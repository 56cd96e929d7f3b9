#include "ne/online/httpconnection.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/error.h>
#include <mbedtls/net_sockets.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// Where Debian and most other systems keep the trusted certificates: one bundle file, else a
// folder of them.
constexpr const char *kapszSystemBundle[] = {"/etc/ssl/certs/ca-certificates.crt",
                                             "/etc/pki/tls/certs/ca-bundle.crt"};
constexpr char kszSystemFolder[] = "/etc/ssl/certs";

void SetTimeout(int fd, int opt, int32_t ms)
{
    timeval tv = {ms / 1000, (ms % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, opt, &tv, sizeof(tv));
}

// A non-blocking connect bounded by the time-out; the socket is blocking again afterwards.
int ConnectBounded(const addrinfo *pai, int32_t msConnect, uint32_t *perr)
{
    const int fd = socket(pai->ai_family, pai->ai_socktype | SOCK_CLOEXEC, pai->ai_protocol);
    if (fd < 0) {
        *perr = uint32_t(errno);
        return -1;
    }
    const int grf = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, grf | O_NONBLOCK);
    int err = 0;
    if (connect(fd, pai->ai_addr, pai->ai_addrlen) != 0) {
        err = errno;
        if (err == EINPROGRESS) {
            pollfd pfd = {fd, POLLOUT, 0};
            const int n = poll(&pfd, 1, msConnect);
            if (n == 0) {
                err = ETIMEDOUT;
            } else if (n < 0) {
                err = errno;
            } else {
                socklen_t cb = sizeof(err);
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &cb);
            }
        }
    }
    if (err != 0) {
        close(fd);
        *perr = uint32_t(err);
        return -1;
    }
    fcntl(fd, F_SETFL, grf);
    const int fNoDelay = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &fNoDelay, sizeof(fNoDelay));
    return fd;
}

int SendTls(void *pvFd, const unsigned char *pb, size_t cb)
{
    const ssize_t n = send(*static_cast<int *>(pvFd), pb, cb, MSG_NOSIGNAL);
    if (n >= 0)
        return int(n);
    return errno == EAGAIN || errno == EWOULDBLOCK ? MBEDTLS_ERR_SSL_TIMEOUT : MBEDTLS_ERR_NET_SEND_FAILED;
}

int RecvTls(void *pvFd, unsigned char *pb, size_t cb)
{
    const ssize_t n = recv(*static_cast<int *>(pvFd), pb, cb, 0);
    if (n >= 0)
        return int(n);
    return errno == EAGAIN || errno == EWOULDBLOCK ? MBEDTLS_ERR_SSL_TIMEOUT : MBEDTLS_ERR_NET_RECV_FAILED;
}

} // namespace

CHttpTrust::CHttpTrust() : m_pvChain(new mbedtls_x509_crt)
{
    mbedtls_x509_crt_init(static_cast<mbedtls_x509_crt *>(m_pvChain));
}

CHttpTrust::~CHttpTrust()
{
    auto *pchain = static_cast<mbedtls_x509_crt *>(m_pvChain);
    mbedtls_x509_crt_free(pchain);
    delete pchain;
}

bool CHttpTrust::FLoad(const char *pszExtraFile)
{
    auto *pchain = static_cast<mbedtls_x509_crt *>(m_pvChain);
    mbedtls_x509_crt_free(pchain);
    mbedtls_x509_crt_init(pchain);
    bool fSystem = false;
    for (const char *psz : kapszSystemBundle) {
        // A bundle may hold a few certificates mbedTLS cannot read (a positive count); the rest load.
        if (mbedtls_x509_crt_parse_file(pchain, psz) >= 0) {
            fSystem = true;
            break;
        }
    }
    if (!fSystem)
        fSystem = mbedtls_x509_crt_parse_path(pchain, kszSystemFolder) >= 0;
    bool fExtra = true;
    if (pszExtraFile && *pszExtraFile)
        fExtra = mbedtls_x509_crt_parse_file(pchain, pszExtraFile) == 0;
    return fExtra && pchain->version != 0;
}

struct CHttpConnection::STls
{
    mbedtls_ssl_context ssl;
    mbedtls_ssl_config conf;
    mbedtls_ctr_drbg_context drbg;
    mbedtls_entropy_context entropy;

    STls()
    {
        mbedtls_ssl_init(&ssl);
        mbedtls_ssl_config_init(&conf);
        mbedtls_ctr_drbg_init(&drbg);
        mbedtls_entropy_init(&entropy);
    }
    ~STls()
    {
        mbedtls_ssl_free(&ssl);
        mbedtls_ssl_config_free(&conf);
        mbedtls_ctr_drbg_free(&drbg);
        mbedtls_entropy_free(&entropy);
    }
};

CHttpConnection::~CHttpConnection()
{
    Close();
}

void CHttpConnection::Close()
{
    if (m_ptls) {
        if (m_fd >= 0)
            mbedtls_ssl_close_notify(&m_ptls->ssl);
        delete m_ptls;
        m_ptls = nullptr;
    }
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    m_ibPending = m_cbPending = 0;
}

uint32_t CHttpConnection::Connect(const std::string &strHost, uint16_t port, bool fSecure,
                                  const CHttpTrust *ptrust, int32_t msConnect, int32_t msSend,
                                  int32_t msReceive)
{
    Close();
    m_errLast = 0;
    // Names under the reserved ".invalid" domain never resolve; asking a resolver would only wait.
    static constexpr char s_szInvalid[] = ".invalid";
    const size_t cchInvalid = sizeof(s_szInvalid) - 1;
    if (strHost.size() >= cchInvalid &&
        strcasecmp(strHost.c_str() + strHost.size() - cchInvalid, s_szInvalid) == 0) {
        m_errLast = uint32_t(EHOSTUNREACH);
        return m_errLast;
    }
    addrinfo aiHint = {};
    aiHint.ai_family = AF_UNSPEC;
    aiHint.ai_socktype = SOCK_STREAM;
    addrinfo *paiList = nullptr;
    const std::string strPort = std::to_string(port);
    if (getaddrinfo(strHost.c_str(), strPort.c_str(), &aiHint, &paiList) != 0 || !paiList) {
        m_errLast = uint32_t(EHOSTUNREACH);
        return m_errLast;
    }
    uint32_t err = uint32_t(ECONNREFUSED);
    for (const addrinfo *pai = paiList; pai && m_fd < 0; pai = pai->ai_next)
        m_fd = ConnectBounded(pai, msConnect, &err);
    freeaddrinfo(paiList);
    if (m_fd < 0) {
        m_errLast = err;
        return err;
    }
    SetTimeout(m_fd, SO_SNDTIMEO, msSend);
    SetTimeout(m_fd, SO_RCVTIMEO, msReceive);
    m_strHost = strHost;
    m_port = port;
    m_fSecure = fSecure;
    if (!fSecure)
        return 0;

    m_ptls = new STls;
    static constexpr unsigned char s_abPersonal[] = "http client";
    int ret = mbedtls_ctr_drbg_seed(&m_ptls->drbg, mbedtls_entropy_func, &m_ptls->entropy, s_abPersonal,
                                    sizeof(s_abPersonal));
    if (ret == 0)
        ret = mbedtls_ssl_config_defaults(&m_ptls->conf, MBEDTLS_SSL_IS_CLIENT, MBEDTLS_SSL_TRANSPORT_STREAM,
                                          MBEDTLS_SSL_PRESET_DEFAULT);
    if (ret == 0) {
        // A server whose chain does not verify is never talked to.
        mbedtls_ssl_conf_authmode(&m_ptls->conf, MBEDTLS_SSL_VERIFY_REQUIRED);
        mbedtls_ssl_conf_ca_chain(
            &m_ptls->conf, ptrust ? static_cast<mbedtls_x509_crt *>(ptrust->PvChain()) : nullptr, nullptr);
        mbedtls_ssl_conf_rng(&m_ptls->conf, mbedtls_ctr_drbg_random, &m_ptls->drbg);
        ret = mbedtls_ssl_setup(&m_ptls->ssl, &m_ptls->conf);
    }
    if (ret == 0)
        ret = mbedtls_ssl_set_hostname(&m_ptls->ssl, strHost.c_str());
    if (ret == 0) {
        mbedtls_ssl_set_bio(&m_ptls->ssl, &m_fd, SendTls, RecvTls, nullptr);
        do {
            ret = mbedtls_ssl_handshake(&m_ptls->ssl);
        } while (ret == MBEDTLS_ERR_SSL_WANT_READ || ret == MBEDTLS_ERR_SSL_WANT_WRITE);
    }
    if (ret != 0) {
        m_errLast = uint32_t(ret);
        Close();
        return m_errLast;
    }
    return 0;
}

bool CHttpConnection::FIdleAlive() const
{
    if (m_fd < 0 || m_cbPending > m_ibPending)
        return false;
    pollfd pfd = {m_fd, POLLIN, 0};
    return poll(&pfd, 1, 0) == 0;
}

bool CHttpConnection::FSend(const uint8_t *pb, int cb)
{
    while (cb > 0) {
        int n;
        if (m_ptls) {
            n = mbedtls_ssl_write(&m_ptls->ssl, pb, size_t(cb));
            if (n == MBEDTLS_ERR_SSL_WANT_READ || n == MBEDTLS_ERR_SSL_WANT_WRITE)
                continue;
            if (n < 0) {
                m_errLast = uint32_t(n);
                return false;
            }
        } else {
            n = int(send(m_fd, pb, size_t(cb), MSG_NOSIGNAL));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                m_errLast = uint32_t(errno);
                return false;
            }
        }
        pb += n;
        cb -= n;
    }
    return true;
}

int CHttpConnection::RecvRaw(uint8_t *pb, int cbMax)
{
    for (;;) {
        if (m_ptls) {
            const int n = mbedtls_ssl_read(&m_ptls->ssl, pb, size_t(cbMax));
            if (n == MBEDTLS_ERR_SSL_WANT_READ || n == MBEDTLS_ERR_SSL_WANT_WRITE)
                continue;
            if (n == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY)
                return 0;
            if (n < 0) {
                m_errLast = uint32_t(n);
                return -1;
            }
            return n;
        }
        const ssize_t n = recv(m_fd, pb, size_t(cbMax), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            m_errLast = uint32_t(errno);
            return -1;
        }
        return int(n);
    }
}

int CHttpConnection::Recv(uint8_t *pb, int cbMax)
{
    if (m_cbPending <= m_ibPending && cbMax < int(sizeof(m_abPending))) {
        const int n = RecvRaw(m_abPending, int(sizeof(m_abPending)));
        m_ibPending = 0;
        m_cbPending = n > 0 ? n : 0;
        if (n <= 0)
            return n;
    }
    if (m_cbPending > m_ibPending) {
        const int cb = std::min(cbMax, m_cbPending - m_ibPending);
        std::memcpy(pb, m_abPending + m_ibPending, size_t(cb));
        m_ibPending += cb;
        return cb;
    }
    return RecvRaw(pb, cbMax);
}

bool CHttpConnection::FReadLine(std::string *pstr, int cchMax)
{
    pstr->clear();
    for (;;) {
        if (m_ibPending >= m_cbPending) {
            const int n = RecvRaw(m_abPending, int(sizeof(m_abPending)));
            m_ibPending = 0;
            m_cbPending = n > 0 ? n : 0;
            if (n <= 0)
                return false;
        }
        while (m_ibPending < m_cbPending) {
            const char ch = char(m_abPending[m_ibPending++]);
            if (ch == '\n') {
                if (!pstr->empty() && pstr->back() == '\r')
                    pstr->pop_back();
                return true;
            }
            if (int(pstr->size()) >= cchMax)
                return false;
            pstr->push_back(ch);
        }
    }
}
