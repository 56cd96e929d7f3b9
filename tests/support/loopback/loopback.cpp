#include "tests/support/loopback/loopback.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/ecp.h>
#include <mbedtls/entropy.h>
#include <mbedtls/pk.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>
#include <mbedtls/x509_csr.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qmtest {

namespace {

std::atomic<int> s_cServer{0}; // numbers the CA files of the process

const char *PszStatusText(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// A byte stream over a plain socket or a TLS session on it.
class CStream
{
public:
    CStream(int fd, mbedtls_ssl_context *pssl) : m_fd(fd), m_pssl(pssl) {}

    bool FSend(const std::string &str)
    {
        size_t ib = 0;
        while (ib < str.size()) {
            const int n =
                m_pssl ? mbedtls_ssl_write(m_pssl, reinterpret_cast<const unsigned char *>(str.data()) + ib,
                                           str.size() - ib)
                       : int(send(m_fd, str.data() + ib, str.size() - ib, MSG_NOSIGNAL));
            if (n == MBEDTLS_ERR_SSL_WANT_READ || n == MBEDTLS_ERR_SSL_WANT_WRITE)
                continue;
            if (n <= 0)
                return false;
            ib += size_t(n);
        }
        return true;
    }

    // One byte; false at the end or an error.
    bool FGet(char *pch)
    {
        if (m_ib == m_cb) {
            int n;
            do
                n = m_pssl ? mbedtls_ssl_read(m_pssl, m_ab, sizeof(m_ab))
                           : int(recv(m_fd, m_ab, sizeof(m_ab), 0));
            while (n == MBEDTLS_ERR_SSL_WANT_READ || n == MBEDTLS_ERR_SSL_WANT_WRITE);
            if (n <= 0)
                return false;
            m_ib = 0;
            m_cb = n;
        }
        *pch = char(m_ab[m_ib++]);
        return true;
    }

    bool FReadLine(std::string *pstr)
    {
        pstr->clear();
        char ch;
        while (FGet(&ch)) {
            if (ch == '\n') {
                if (!pstr->empty() && pstr->back() == '\r')
                    pstr->pop_back();
                return true;
            }
            pstr->push_back(ch);
        }
        return false;
    }

private:
    int m_fd;
    mbedtls_ssl_context *m_pssl;
    unsigned char m_ab[4096];
    int m_ib = 0;
    int m_cb = 0;
};

int SendFd(void *pv, const unsigned char *pb, size_t cb)
{
    const ssize_t n = send(*static_cast<int *>(pv), pb, cb, MSG_NOSIGNAL);
    return n < 0 ? -1 : int(n);
}

int RecvFd(void *pv, unsigned char *pb, size_t cb)
{
    const ssize_t n = recv(*static_cast<int *>(pv), pb, cb, 0);
    return n < 0 ? -1 : int(n);
}

} // namespace

const std::string *SLoopbackSeen::PHeader(const char *pszName) const
{
    for (const auto &header : vheader) {
        if (strcasecmp(header.first.c_str(), pszName) == 0)
            return &header.second;
    }
    return nullptr;
}

// The test CA and the server's certificate and key, made with fresh P-256 keys.
struct CLoopbackServer::STls
{
    mbedtls_entropy_context entropy;
    mbedtls_ctr_drbg_context drbg;
    mbedtls_pk_context pkCa;
    mbedtls_pk_context pkServer;
    mbedtls_x509_crt crtServer;
    mbedtls_ssl_config conf;
    bool fValid = false;

    STls()
    {
        mbedtls_entropy_init(&entropy);
        mbedtls_ctr_drbg_init(&drbg);
        mbedtls_pk_init(&pkCa);
        mbedtls_pk_init(&pkServer);
        mbedtls_x509_crt_init(&crtServer);
        mbedtls_ssl_config_init(&conf);
    }
    ~STls()
    {
        mbedtls_ssl_config_free(&conf);
        mbedtls_x509_crt_free(&crtServer);
        mbedtls_pk_free(&pkServer);
        mbedtls_pk_free(&pkCa);
        mbedtls_ctr_drbg_free(&drbg);
        mbedtls_entropy_free(&entropy);
    }

    bool FGenKey(mbedtls_pk_context *ppk)
    {
        return mbedtls_pk_setup(ppk, mbedtls_pk_info_from_type(MBEDTLS_PK_ECKEY)) == 0 &&
               mbedtls_ecp_gen_key(MBEDTLS_ECP_DP_SECP256R1, mbedtls_pk_ec(*ppk), mbedtls_ctr_drbg_random,
                                   &drbg) == 0;
    }

    // PEM of a certificate for the subject's key, signed by the issuer's.
    bool FMakeCert(mbedtls_pk_context *ppkSubject, const char *pszSubject, mbedtls_pk_context *ppkIssuer,
                   const char *pszIssuer, bool fCa, int serial, std::string *pstrPem)
    {
        mbedtls_x509write_cert crt;
        mbedtls_x509write_crt_init(&crt);
        mbedtls_mpi mpiSerial;
        mbedtls_mpi_init(&mpiSerial);
        unsigned char abPem[4096];
        bool fOk = mbedtls_mpi_lset(&mpiSerial, serial) == 0;
        mbedtls_x509write_crt_set_version(&crt, MBEDTLS_X509_CRT_VERSION_3);
        mbedtls_x509write_crt_set_md_alg(&crt, MBEDTLS_MD_SHA256);
        mbedtls_x509write_crt_set_subject_key(&crt, ppkSubject);
        mbedtls_x509write_crt_set_issuer_key(&crt, ppkIssuer);
        fOk = fOk && mbedtls_x509write_crt_set_serial(&crt, &mpiSerial) == 0 &&
              mbedtls_x509write_crt_set_validity(&crt, "20200101000000", "20491231235959") == 0 &&
              mbedtls_x509write_crt_set_subject_name(&crt, pszSubject) == 0 &&
              mbedtls_x509write_crt_set_issuer_name(&crt, pszIssuer) == 0 &&
              mbedtls_x509write_crt_set_basic_constraints(&crt, fCa ? 1 : 0, -1) == 0 &&
              mbedtls_x509write_crt_pem(&crt, abPem, sizeof(abPem), mbedtls_ctr_drbg_random, &drbg) == 0;
        if (fOk)
            *pstrPem = reinterpret_cast<const char *>(abPem);
        mbedtls_mpi_free(&mpiSerial);
        mbedtls_x509write_crt_free(&crt);
        return fOk;
    }

    bool FInit(const std::string &strCaFile)
    {
        static constexpr unsigned char s_abPersonal[] = "loopback server";
        std::string strCaPem, strServerPem;
        if (mbedtls_ctr_drbg_seed(&drbg, mbedtls_entropy_func, &entropy, s_abPersonal,
                                  sizeof(s_abPersonal)) != 0 ||
            !FGenKey(&pkCa) || !FGenKey(&pkServer) ||
            !FMakeCert(&pkCa, "CN=Loopback Test CA", &pkCa, "CN=Loopback Test CA", true, 1, &strCaPem) ||
            !FMakeCert(&pkServer, "CN=localhost", &pkCa, "CN=Loopback Test CA", false, 2, &strServerPem))
            return false;
        if (mbedtls_x509_crt_parse(&crtServer, reinterpret_cast<const unsigned char *>(strServerPem.c_str()),
                                   strServerPem.size() + 1) != 0)
            return false;
        std::FILE *pfile = std::fopen(strCaFile.c_str(), "wb");
        if (!pfile)
            return false;
        const bool fWritten = std::fwrite(strCaPem.data(), 1, strCaPem.size(), pfile) == strCaPem.size();
        std::fclose(pfile);
        if (!fWritten ||
            mbedtls_ssl_config_defaults(&conf, MBEDTLS_SSL_IS_SERVER, MBEDTLS_SSL_TRANSPORT_STREAM,
                                        MBEDTLS_SSL_PRESET_DEFAULT) != 0)
            return false;
        mbedtls_ssl_conf_rng(&conf, mbedtls_ctr_drbg_random, &drbg);
        fValid = mbedtls_ssl_conf_own_cert(&conf, &crtServer, &pkServer) == 0;
        return fValid;
    }
};

int FdListenOnLoopback(int cBacklog, uint16_t *pport)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t cbAddr = sizeof(addr);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0 || listen(fd, cBacklog) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &cbAddr) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    *pport = ntohs(addr.sin_port);
    return fd;
}

CLoopbackServer::CLoopbackServer(bool fTls)
{
    if (fTls) {
        m_strCaFile =
            (std::filesystem::temp_directory_path() /
             ("qm_loopback_ca_" + std::to_string(getpid()) + "_" + std::to_string(s_cServer++) + ".pem"))
                .string();
        m_ptls = std::make_unique<STls>();
        if (!m_ptls->FInit(m_strCaFile))
            return;
    }
    m_fd = FdListenOnLoopback(16, &m_port);
    if (m_fd < 0)
        return;
    m_thread = std::thread([this] { Serve(); });
}

CLoopbackServer::~CLoopbackServer()
{
    m_fStop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0)
        close(m_fd);
    if (!m_strCaFile.empty())
        std::remove(m_strCaFile.c_str());
}

std::string CLoopbackServer::Url(const std::string &strPath) const
{
    return std::string(m_ptls ? "https" : "http") + "://localhost:" + std::to_string(m_port) + strPath;
}

void CLoopbackServer::Push(SLoopbackReply reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vreplyQueued.push_back(std::move(reply));
}

void CLoopbackServer::SetDefault(SLoopbackReply reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_replyDefault = std::move(reply);
}

void CLoopbackServer::SetHandler(std::function<SLoopbackReply(const SLoopbackSeen &)> fn)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fnHandler = std::move(fn);
}

std::vector<SLoopbackSeen> CLoopbackServer::Seen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vseen;
}

int CLoopbackServer::CSeen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_vseen.size());
}

SLoopbackReply CLoopbackServer::ReplyFor(const SLoopbackSeen &seen)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vseen.push_back(seen);
    if (m_fnHandler)
        return m_fnHandler(seen);
    if (m_vreplyQueued.empty())
        return m_replyDefault;
    SLoopbackReply reply = std::move(m_vreplyQueued.front());
    m_vreplyQueued.erase(m_vreplyQueued.begin());
    return reply;
}

void CLoopbackServer::Serve()
{
    while (!m_fStop) {
        pollfd pfd = {m_fd, POLLIN, 0};
        if (poll(&pfd, 1, 20) <= 0)
            continue;
        const int fd = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        timeval tv = {5, 0}; // a stuck client cannot hold the server past its test
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
        ++m_cConnection;
        HandleConnection(fd);
        close(fd);
    }
}

void CLoopbackServer::HandleConnection(int fd)
{
    mbedtls_ssl_context ssl;
    mbedtls_ssl_init(&ssl);
    int fdBio = fd;
    if (m_ptls) {
        int ret = mbedtls_ssl_setup(&ssl, &m_ptls->conf);
        mbedtls_ssl_set_bio(&ssl, &fdBio, SendFd, RecvFd, nullptr);
        do
            ret = ret == 0 || ret == MBEDTLS_ERR_SSL_WANT_READ || ret == MBEDTLS_ERR_SSL_WANT_WRITE
                      ? mbedtls_ssl_handshake(&ssl)
                      : ret;
        while (ret == MBEDTLS_ERR_SSL_WANT_READ || ret == MBEDTLS_ERR_SSL_WANT_WRITE);
        if (ret != 0) {
            mbedtls_ssl_free(&ssl);
            return;
        }
    }
    CStream stream(fd, m_ptls ? &ssl : nullptr);

    for (bool fOpen = true; fOpen && !m_fStop;) {
        fOpen = false;
        SLoopbackSeen seen;
        std::string strLine;
        char szMethod[16] = {}, szTarget[2048] = {};
        if (stream.FReadLine(&strLine) &&
            std::sscanf(strLine.c_str(), "%15s %2047s", szMethod, szTarget) == 2) {
            seen.strMethod = szMethod;
            seen.strTarget = szTarget;
            bool fHead = true;
            while ((fHead = stream.FReadLine(&strLine)) && !strLine.empty()) {
                const size_t ich = strLine.find(':');
                if (ich == std::string::npos)
                    continue;
                size_t ichValue = ich + 1;
                while (ichValue < strLine.size() && strLine[ichValue] == ' ')
                    ++ichValue;
                seen.vheader.emplace_back(strLine.substr(0, ich), strLine.substr(ichValue));
            }
            const std::string *pstrLength = seen.PHeader("Content-Length");
            const long cbBody = pstrLength ? std::atol(pstrLength->c_str()) : 0;
            char ch;
            for (long ib = 0; fHead && ib < cbBody && stream.FGet(&ch); ++ib)
                seen.strBody.push_back(ch);

            const SLoopbackReply reply = ReplyFor(seen);
            if (reply.msDelay > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(reply.msDelay));
            std::string strHead =
                "HTTP/1.1 " + std::to_string(reply.status) + " " + PszStatusText(reply.status) + "\r\n";
            for (const auto &header : reply.vheader)
                strHead += header.first + ":" + (header.second.empty() ? "" : " ") + header.second + "\r\n";
            if (reply.fChunked)
                strHead += "Transfer-Encoding: chunked\r\n";
            else if (!reply.fNoLength && reply.status != 204)
                strHead += "Content-Length: " + std::to_string(reply.strBody.size()) + "\r\n";
            strHead += reply.fKeepOpen ? "\r\n" : "Connection: close\r\n\r\n";
            bool fOk = stream.FSend(strHead);
            if (reply.fChunked) {
                for (size_t ib = 0; fOk && ib < reply.strBody.size(); ib += size_t(reply.cbChunk)) {
                    const std::string strPiece = reply.strBody.substr(ib, size_t(reply.cbChunk));
                    char szSize[32];
                    std::snprintf(szSize, sizeof(szSize), "%zx\r\n", strPiece.size());
                    fOk = stream.FSend(szSize + strPiece + "\r\n");
                }
                if (fOk)
                    stream.FSend("0\r\n\r\n");
            } else if (fOk && reply.status != 204) {
                fOk = stream.FSend(reply.strBody);
            }
            fOpen = fOk && reply.fKeepOpen;
        }
    }
    if (m_ptls)
        mbedtls_ssl_close_notify(&ssl);
    mbedtls_ssl_free(&ssl);
}

} // namespace qmtest
