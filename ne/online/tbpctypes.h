#pragma once

#include <cstdint>

// The parameter and result records the console maker's PC SDK reads and writes, as this
// program fills them. Only the fields the program sets or reads are named; the rest stay zero.

// Added to the low 32 bits of a parameter block's address to give its magic word.
constexpr uint32_t kZqeParamMagic = 0x7a716550;

// The head of every dialog parameter block.
struct SZqeBaseParam
{
    uint64_t cb = 56;
    uint64_t hwnd = 0; // the parent window, set just before opening
    uint8_t abReserved[36] = {};
    uint32_t magic = 0; // kZqeParamMagic + low 32 bits of this record's address
};
static_assert(sizeof(SZqeBaseParam) == 56);

// A system message the SDK shows: its type and reserved bytes.
struct SZqeMsgDialogSystemMsg
{
    int32_t type = 0;
    uint8_t abReserved[32] = {};
};

constexpr int32_t kZqeMsgDialogModeNone = 0;
constexpr int32_t kZqeMsgDialogModeSystemMsg = 3;

struct SZqeMsgDialogParam
{
    SZqeBaseParam base;
    uint64_t cb = 144;
    int32_t mode = kZqeMsgDialogModeNone;
    int32_t reserved0 = 0;
    const SZqeMsgDialogSystemMsg *psystemmsg = nullptr;
    int32_t idUser = -1;
    uint8_t abReserved[60] = {};
};
static_assert(sizeof(SZqeMsgDialogParam) == 144);

// Message dialog status answered by zqeMsgDialogUpdateStatus.
constexpr int32_t kZqeDialogStatusNone = 0;
constexpr int32_t kZqeDialogStatusRunning = 2;
constexpr int32_t kZqeDialogStatusFinished = 3;

struct SZqeMsgDialogResult
{
    int32_t status = 0; // 0: the button id holds the choice
    int32_t idButton = 0;
    uint8_t abReserved[32] = {};
};

// The body a web API request declares before it is sent.
struct SZqeWebApiContent
{
    uint64_t cbBody = 0;
    const char *pszContentType = nullptr;
};

// What a web API send answered.
struct SZqeWebApiResponseInfo
{
    int32_t statusHttp = 0; // 0 when none arrived
    char szMessage[256] = {};
};

// One data type a push-event filter lets through.
struct SZqePushDataType
{
    char szName[64] = {};
    uint8_t abReserved[24] = {};
};
static_assert(sizeof(SZqePushDataType) == 88);

// A push event's callback: the user context, callback id, the user data and the push data type.
using PfnZqePushEvent = void (*)(int32_t idUserContext, int32_t idCallback, void *pvUser,
                                 const char *pszDataType);

// The friends-list dialog's parameter: its own size, the user and the parent window.
struct SZqeFriendsListDialogParam
{
    uint64_t cb = 24;
    uint32_t reserved = 0;
    int32_t idUser = -1;
    uint64_t hwnd = 0;
};
static_assert(sizeof(SZqeFriendsListDialogParam) == 24);

// Modes of the player dialog.
constexpr int32_t kZqePlayerDialogModeFull = 1;
constexpr int32_t kZqePlayerDialogModeBrief = 2;

// The player dialog's parameter, filled with the SDK's defaults before the program sets the
// user, the player shown, the mode and the parent window.
struct SZqePlayerDialogParam
{
    uint64_t cb = 48;
    int32_t idUser = -1;
    int32_t mode = 0;
    uint64_t accountTarget = 0;
    uint64_t hwnd = 0;
    uint8_t abReserved[16] = {};
};
static_assert(sizeof(SZqePlayerDialogParam) == 48);
