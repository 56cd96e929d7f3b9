#include "ne/online/websocket.h"

#include "ne/core/base64.h"
#include "ne/core/sha1.h"
#include "ne/online/httpconnection.h"

#include <cstring>
#include <strings.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <vector>

namespace {

// The handshake is bounded; afterwards a receive waits for the next push as long as it takes.
constexpr int32_t kmsConnect = 10000;
constexpr int32_t kmsSend = 10000;
constexpr int32_t kmsHandshake = 10000;
constexpr int kcchHeaderLineMax = 8192;
constexpr int kcHeaderMax = 100;
constexpr int kcbControlMax = 125;
constexpr char kszAcceptGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

constexpr uint8_t kopContinuation = 0;
constexpr uint8_t kopText = 1;
constexpr uint8_t kopBinary = 2;
constexpr uint8_t kopClose = 8;
constexpr uint8_t kopPing = 9;
constexpr uint8_t kopPong = 10;

// The value the server must send back for our key.
std::string StrAcceptFor(const std::string &strKey)
{
    const std::string str = strKey + kszAcceptGuid;
    SSha1Context ctx;
    uint8_t abDigest[kcbSha1Digest];
    Sha1Reset(&ctx);
    Sha1Input(&ctx, reinterpret_cast<const uint8_t *>(str.data()), int(str.size()));
    Sha1Result(&ctx, abDigest);
    char ach[40];
    const int cch = Base64Encode(kcbSha1Digest, abDigest, int(sizeof(ach)), ach, true);
    return std::string(ach, size_t(cch > 0 ? cch : 0));
}

bool FHeaderHasToken(const std::string &strValue, const char *pszToken)
{
    // A comma-separated list; tokens compare without case.
    size_t ich = 0;
    while (ich <= strValue.size()) {
        size_t ichEnd = strValue.find(',', ich);
        if (ichEnd == std::string::npos)
            ichEnd = strValue.size();
        size_t ichFirst = ich;
        size_t ichLast = ichEnd;
        while (ichFirst < ichLast && (strValue[ichFirst] == ' ' || strValue[ichFirst] == '\t'))
            ++ichFirst;
        while (ichLast > ichFirst && (strValue[ichLast - 1] == ' ' || strValue[ichLast - 1] == '\t'))
            --ichLast;
        if (ichLast - ichFirst == std::strlen(pszToken) &&
            strncasecmp(strValue.c_str() + ichFirst, pszToken, ichLast - ichFirst) == 0)
            return true;
        ich = ichEnd + 1;
    }
    return false;
}

} // namespace

void WipeSecretText(std::string *pstr)
{
    if (!pstr->empty())
        explicit_bzero(pstr->data(), pstr->size());
    pstr->clear();
}

CWebSocket::CWebSocket() = default;

CWebSocket::~CWebSocket()
{
    Close();
}

bool CWebSocket::FOpen(const std::string &strHost, uint16_t port, bool fSecure, const CHttpTrust *ptrust,
                       const std::string &strPath, const std::string &strBearer)
{
    Close();
    m_statusUpgrade = 0;
    auto pconn = std::make_unique<CHttpConnection>();
    if (pconn->Connect(strHost, port, fSecure, ptrust, kmsConnect, kmsSend, kmsHandshake) != 0)
        return false;

    uint8_t abKey[16];
    if (getrandom(abKey, sizeof(abKey), 0) != ssize_t(sizeof(abKey)))
        return false;
    char achKey[32];
    const int cchKey = Base64Encode(int(sizeof(abKey)), abKey, int(sizeof(achKey)), achKey, true);
    if (cchKey <= 0)
        return false;
    const std::string strKey(achKey, size_t(cchKey));

    std::string strRequest = "GET " + strPath + " HTTP/1.1\r\nHost: " + strHost;
    if (port != (fSecure ? 443 : 80))
        strRequest += ":" + std::to_string(port);
    strRequest += "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + strKey +
                  "\r\nSec-WebSocket-Version: 13\r\n";
    if (!strBearer.empty())
        strRequest += "Authorization: Bearer " + strBearer + "\r\n";
    strRequest += "\r\n";
    const bool fSent =
        pconn->FSend(reinterpret_cast<const uint8_t *>(strRequest.data()), int(strRequest.size()));
    WipeSecretText(&strRequest); // it carries the token
    if (!fSent)
        return false;

    std::string strLine;
    if (!pconn->FReadLine(&strLine, kcchHeaderLineMax) || strLine.compare(0, 5, "HTTP/") != 0)
        return false;
    const size_t ichStatus = strLine.find(' ');
    if (ichStatus == std::string::npos)
        return false;
    m_statusUpgrade = int32_t(std::strtol(strLine.c_str() + ichStatus + 1, nullptr, 10));
    bool fUpgrade = false;
    bool fConnection = false;
    bool fAccept = false;
    const std::string strAccept = StrAcceptFor(strKey);
    for (int cHeader = 0;; ++cHeader) {
        if (cHeader > kcHeaderMax || !pconn->FReadLine(&strLine, kcchHeaderLineMax))
            return false;
        if (strLine.empty())
            break;
        const size_t ichColon = strLine.find(':');
        if (ichColon == std::string::npos)
            continue;
        const std::string strName = strLine.substr(0, ichColon);
        size_t ichValue = ichColon + 1;
        while (ichValue < strLine.size() && (strLine[ichValue] == ' ' || strLine[ichValue] == '\t'))
            ++ichValue;
        std::string strValue = strLine.substr(ichValue);
        while (!strValue.empty() && (strValue.back() == ' ' || strValue.back() == '\t'))
            strValue.pop_back();
        if (strcasecmp(strName.c_str(), "Upgrade") == 0)
            fUpgrade = FHeaderHasToken(strValue, "websocket");
        else if (strcasecmp(strName.c_str(), "Connection") == 0)
            fConnection = FHeaderHasToken(strValue, "upgrade");
        else if (strcasecmp(strName.c_str(), "Sec-WebSocket-Accept") == 0)
            fAccept = strValue == strAccept;
    }
    if (m_statusUpgrade != 101 || !fUpgrade || !fConnection || !fAccept)
        return false;
    const timeval tvNone = {0, 0};
    setsockopt(pconn->Fd(), SOL_SOCKET, SO_RCVTIMEO, &tvNone, sizeof(tvNone));
    m_pconn = std::move(pconn);
    m_cbFrameLeft = 0;
    m_fFrameFinal = false;
    m_fInMessage = false;
    m_fMessageText = false;
    return true;
}

bool CWebSocket::FReadExact(uint8_t *pb, int cb)
{
    while (cb > 0) {
        const int n = m_pconn->Recv(pb, cb);
        if (n <= 0)
            return false;
        pb += n;
        cb -= n;
    }
    return true;
}

bool CWebSocket::FReceive(uint8_t *pb, int cbMax, int *pcb, int32_t *pbufk)
{
    if (!m_pconn || cbMax <= 0)
        return false;
    while (m_cbFrameLeft == 0 && !(m_fInMessage && m_fFrameFinal)) {
        uint8_t abHeader[2];
        if (!FReadExact(abHeader, 2))
            return false;
        const bool fFinal = (abHeader[0] & 0x80) != 0;
        const uint8_t opcode = abHeader[0] & 0x0F;
        // No extension was agreed, and a server never masks its frames.
        if ((abHeader[0] & 0x70) != 0 || (abHeader[1] & 0x80) != 0)
            return false;
        uint64_t cb = abHeader[1] & 0x7F;
        if (cb == 126) {
            uint8_t ab[2];
            if (!FReadExact(ab, 2))
                return false;
            cb = (uint64_t(ab[0]) << 8) | ab[1];
        } else if (cb == 127) {
            uint8_t ab[8];
            if (!FReadExact(ab, 8))
                return false;
            cb = 0;
            for (uint8_t b : ab)
                cb = (cb << 8) | b;
            if (cb >> 63)
                return false;
        }
        if (opcode >= kopClose) {
            if (!fFinal || cb > kcbControlMax ||
                (opcode != kopClose && opcode != kopPing && opcode != kopPong))
                return false;
            uint8_t abPayload[kcbControlMax];
            if (!FReadExact(abPayload, int(cb)))
                return false;
            if (opcode == kopPing) {
                if (!FSendFrame(kopPong, abPayload, int(cb)))
                    return false;
                continue;
            }
            if (opcode == kopPong)
                continue;
            *pcb = 0;
            *pbufk = WSBUFK_Close;
            return true;
        }
        if (opcode == kopContinuation) {
            if (!m_fInMessage)
                return false;
        } else if (opcode == kopText || opcode == kopBinary) {
            if (m_fInMessage)
                return false;
            m_fMessageText = opcode == kopText;
        } else {
            return false;
        }
        m_fInMessage = true;
        m_fFrameFinal = fFinal;
        m_cbFrameLeft = cb;
        if (cb == 0 && !fFinal) {
            // An empty piece in the middle of a message: report it as a piece.
            *pcb = 0;
            *pbufk = m_fMessageText ? WSBUFK_Utf8Fragment : WSBUFK_BinaryFragment;
            return true;
        }
    }
    int n = 0;
    if (m_cbFrameLeft > 0) {
        n = m_pconn->Recv(pb, int(m_cbFrameLeft < uint64_t(cbMax) ? m_cbFrameLeft : uint64_t(cbMax)));
        if (n <= 0)
            return false;
        m_cbFrameLeft -= uint64_t(n);
    }
    *pcb = n;
    const bool fEnd = m_cbFrameLeft == 0 && m_fFrameFinal;
    if (fEnd)
        m_fInMessage = false;
    *pbufk = m_fMessageText ? (fEnd ? WSBUFK_Utf8Message : WSBUFK_Utf8Fragment)
                            : (fEnd ? WSBUFK_BinaryMessage : WSBUFK_BinaryFragment);
    return true;
}

bool CWebSocket::FSendFrame(uint8_t opcode, const uint8_t *pb, int cb)
{
    if (!m_pconn || cb < 0 || cb > kcbControlMax)
        return false;
    // A client masks every frame it sends.
    uint8_t abMask[4];
    if (getrandom(abMask, sizeof(abMask), 0) != ssize_t(sizeof(abMask)))
        return false;
    std::vector<uint8_t> vb;
    vb.reserve(size_t(cb) + 6);
    vb.push_back(uint8_t(0x80 | opcode));
    vb.push_back(uint8_t(0x80 | cb));
    vb.insert(vb.end(), abMask, abMask + 4);
    for (int ib = 0; ib < cb; ++ib)
        vb.push_back(uint8_t(pb[ib] ^ abMask[ib & 3]));
    return m_pconn->FSend(vb.data(), int(vb.size()));
}

bool CWebSocket::FSendClose(uint16_t status)
{
    const uint8_t ab[2] = {uint8_t(status >> 8), uint8_t(status)};
    return FSendFrame(kopClose, ab, 2);
}

void CWebSocket::Interrupt()
{
    if (m_pconn && m_pconn->Fd() >= 0)
        shutdown(m_pconn->Fd(), SHUT_RD);
}

void CWebSocket::Close()
{
    if (m_pconn)
        m_pconn->Close();
    m_pconn.reset();
}
