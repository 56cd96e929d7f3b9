#pragma once

#include <cstdint>
#include <vector>

// The sound engine's fixed game objects, registered at start-up; emitters take the ids after them.
constexpr uint64_t kgameobjListener = 0;
constexpr uint64_t kgameobjPadListener = 1;
constexpr uint64_t kgameobjHaptics = 2;
constexpr uint64_t kgameobjAuxQuadDelay = 3;
constexpr uint64_t kgameobjEngine = 4; // "Engine": the global emitter's

// One sound-engine game object and the game parameters cached for it, sent when changed. So far
// only the cache's parameters: positions, instances and switches come with the emitters that
// sounds play on. Main thread.
class CSoundEmitter
{
public:
    explicit CSoundEmitter(uint64_t gameobj) : m_gameobj(gameobj) {}
    CSoundEmitter(const CSoundEmitter &) = delete;
    CSoundEmitter &operator=(const CSoundEmitter &) = delete;

    // Caches the value: an entry within 0.001 of it is left alone, else it takes the value and
    // is marked to send; a new parameter is appended, marked to send.
    void SetRtpc(uint32_t idRtpc, float value);

    struct SRtpcEntry
    {
        uint32_t m_id;
        float m_value;
        uint8_t m_fDirty;
    };

    uint64_t m_gameobj;
    std::vector<SRtpcEntry> m_aryrtpc;
};

// The global emitter on game object "Engine": global parameters are set and reset on it.
extern CSoundEmitter g_soundemitterEngine;

// Drops the emitter's cached entry of the parameter (the last entry takes its place) and resets
// the parameter of its game object in the sound engine.
void ResetRtpcOnEmitter(CSoundEmitter *pemitter, uint32_t idRtpc);
// Sets the parameter of the game object in the sound engine at once, past every cache.
void SetGlobalRtpc(uint64_t gameobj, uint32_t idRtpc, float value);
