#pragma once

#include <cstdint>

class CPack;
class CRenderParamBlock;
struct SPackSection;

// A cinematic being played. So far its clock and what the streaming views read of its cameras.
class CPolycut
{
public:
    float m_tElapsed = 0.0f; // seconds since it started
    int32_t m_state = 0;     // 1 to 4: playing
    // Its first camera key and its next camera cut, in world space; the cut starts at m_tCutNext
    // (negative: no further cut).
    float m_aflPosCameraFirst[3] = {};
    float m_fovCameraFirst = 1.0f; // radians, vertical
    float m_tCutNext = -1.0f;
    float m_aflPosCutNext[3] = {};
    float m_fovCutNext = 1.0f;
    bool m_fSecondViewPermit = true; // the streaming may look ahead through its cameras
};

// The in-engine cinematic player: owns every loaded polycut, streams them
// ahead of playback and drives the current one from fixed points of the frame.
// One static instance; main thread only, no locks.
class CPolycutPlayer
{
public:
    // Start-up phase 2: from here on polycuts can be created and started.
    void Init();

    // Early in the frame, after the movie update and the sound manager's
    // frame start.
    void TickTimeline();
    // In stage 0 of the world's early frame lists (directly after them while
    // the game is paused but the frame time runs).
    void TickFrame();
    // In stage 6 of the world's early frame lists (likewise when paused).
    void TickStages();
    // After the world update, before the render-parameter blend.
    void TickPresentation();

    // The data sections of polycut packs: memory from the cinematic layer rather than the
    // pack pools. 1 assigned (the record gets the size and address), -1 retry later, 0
    // failure.
    int AllocPackSection(CPack *ppack, SPackSection *psection);
    void ReleasePackSection(CPack *ppack, uint64_t address);

    // The current cinematic's next camera cut when it starts within dtAhead of its clock: that
    // camera's world position and field of view.
    bool FLookAhead(const CPolycut *ppolycut, float dtAhead, float aflPos[3], float *pfov) const;

    int32_t m_state = 0; // 2: the current cinematic has ended and only its last frame shows
    CPolycut *m_ppolycutCurrent = nullptr;
    CPolycut *m_ppolycutOther = nullptr; // the cinematic layer's other current cinematic
};

extern CPolycutPlayer g_polycutplayer;
// The playing cinematic, null while none plays; while one plays the time of day stands still.
extern CPolycut *g_pPolycutPlaying;
// The player's two render-parameter blocks; each world fills them with its cinematic defaults.
extern CRenderParamBlock g_polycutParamBlocks[2];
