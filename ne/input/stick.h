#pragma once

#include <cstdint>

class CBasic;

// One analog stick of a pad slot: shaping of the raw bytes through the dead zone and the
// response map, two time-stamped histories and the flick detector. Main thread only.

constexpr int kcStickHistory = 256;
constexpr uint8_t kbStickCentre = 127;
constexpr uint8_t kbStickDeadZoneDefault = 20;

// Held orientation of the controller, in quarter turns.
enum contork : int32_t
{
    CONTORK_Default = 0,
    CONTORK_Left = 1,
    CONTORK_Right = 2,
    CONTORK_UpsideDown = 3,
};

// Which history a sample query reads.
enum stickhistk : int32_t
{
    STICKHISTK_Game = 0,     // history A: game clock, entries at least 1/45 s apart
    STICKHISTK_Unscaled = 1, // history B: unscaled clock, one entry per tick
};

// Flick states.
constexpr int32_t kStickFlickNone = 0;
constexpr int32_t kStickFlickOut = 1;
constexpr int32_t kStickFlickBack = 2;

struct SStickHistoryEntry
{
    int32_t tick;
    float x;
    float y;
    float mag;
    float radHeading;
};

struct SStickHistory
{
    int32_t iHead;
    int32_t cEntry;
    SStickHistoryEntry aentry[kcStickHistory];

    // k-th newest entry (0 the newest); k must be below cEntry.
    const SStickHistoryEntry &Nth(int k) const { return aentry[(iHead + k) % kcStickHistory]; }
    SStickHistoryEntry &Nth(int k) { return aentry[(iHead + k) % kcStickHistory]; }
    void Push(const SStickHistoryEntry &entry);
    void Clear();
};

struct SStickResponseMap
{
    float inMin;
    float inMax;
    float outMin;
    float outMax;
};

struct SStick
{
    uint8_t bRawX;
    uint8_t bRawY;
    uint8_t bDeadZone;
    SStickResponseMap resp;
    SStickHistory histA;
    SStickHistory histB;
    float xLast;
    float yLast;
    float magLast;
};

// The stick response parameters set from the profile's stick response option (0..4).
struct SStickResponse
{
    bool fRadial;
    float p; // inner-radius factor parameter
};
extern SStickResponse g_stickresponse;

// Sets g_stickresponse from option 0..4; other options are ignored.
void ApplyStickResponseParams(int32_t option);

// Clock readings a sample is stamped with, and the object whose camera (and facing, while the
// stick rests) the sample's heading is measured against; null: the main view.
struct SStickStamp
{
    int32_t tickGame;     // game clock
    int32_t tickUnscaled; // unscaled frame clock
    CBasic *pobjHeading;
};

// Shape before the response map.
void StickShape(const SStick &stick, uint8_t bRawX, uint8_t bRawY, float *px, float *py, float *pmag);
void SetStickDeadZone(SStick *pstick, uint8_t bDeadZone);
void ResetStick(SStick *pstick);
void StickSample(SStick *pstick, uint8_t bRawX, uint8_t bRawY, const SStickStamp &stamp, float *px, float *py,
                 float *pmag);

// kStickFlickNone, kStickFlickOut or kStickFlickBack from history B.
int32_t StickFlickState(const SStick &stick);

// The history sample at a past tick, interpolated (heading by the shorter angle).
SStickHistoryEntry StickAtTime(const SStickHistory &hist, int32_t tick);

// The orientation turn of a 2D vector, and the heading offset of an orientation.
void TurnByContork(int32_t contork, float *px, float *py);
float RadOffsetFromContork(int32_t contork);
// Clamped linear map from a..b to c..e.
float MapClamped(float v, float a, float b, float c, float e);
// Wraps an angle to [-pi, pi].
float RadWrap(float rad);
