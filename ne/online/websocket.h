#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CHttpConnection;
class CHttpTrust;

// What one receive of a WebSocket gave: a whole message or a piece of one, text or binary, or
// the peer's close frame.
enum wsbufk : int32_t
{
    WSBUFK_BinaryMessage = 0,
    WSBUFK_BinaryFragment = 1,
    WSBUFK_Utf8Message = 2,
    WSBUFK_Utf8Fragment = 3,
    WSBUFK_Close = 4,
};

// The client side of a WebSocket over the engine's HTTP connection, plain or TLS. One thread
// receives and sends; another may only wake a blocked receive (Interrupt). Pings are answered
// inside Receive and never reach the caller.
class CWebSocket
{
public:
    CWebSocket();
    ~CWebSocket();
    CWebSocket(const CWebSocket &) = delete;
    CWebSocket &operator=(const CWebSocket &) = delete;

    // Connects and asks for the upgrade of a GET of the path, with "Authorization: Bearer"
    // when a token is given. True once the server switched protocols and proved it read our
    // key; any other answer or failure gives false and leaves nothing open.
    bool FOpen(const std::string &strHost, uint16_t port, bool fSecure, const CHttpTrust *ptrust,
               const std::string &strPath, const std::string &strBearer);
    // Up to cbMax bytes of the current message into pb. False at the end of the stream, an
    // error or a frame that breaks the protocol (*pcb and *pbufk are then undefined).
    bool FReceive(uint8_t *pb, int cbMax, int *pcb, int32_t *pbufk);
    // Sends the close frame with that status and no reason; false when it could not be sent.
    bool FSendClose(uint16_t status);
    // Any thread: a blocked receive returns at once, and every later one fails.
    void Interrupt();
    void Close();

    // The status code of the upgrade answer; 0 before one was read.
    int32_t m_statusUpgrade = 0;

private:
    bool FReadExact(uint8_t *pb, int cb);
    bool FSendFrame(uint8_t opcode, const uint8_t *pb, int cb);

    std::unique_ptr<CHttpConnection> m_pconn;
    uint64_t m_cbFrameLeft = 0;  // payload bytes of the current data frame not yet read
    bool m_fFrameFinal = false;  // the current data frame ends its message
    bool m_fInMessage = false;   // a data frame was read and its message has not ended
    bool m_fMessageText = false; // the current message is text
};

// Overwrites a secret's bytes (a token) before the text is emptied.
void WipeSecretText(std::string *pstr);
