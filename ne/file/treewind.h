#pragma once

#include "ne/object/lo.h"
#include "ne/object/lodata.h"

#include <cstdint>
#include <unordered_map>

constexpr int32_t kcidTreeWindPreset = 440;
constexpr int32_t kcidTreeWindPresetData = 1150;
constexpr int kcflTreeWindParams = 18;

// The definition of a wind preset: its parameter block as the GPU reads it.
struct STreeWindPresetData : SLoData
{
    float m_aflParams[kcflTreeWindParams];
};

// A wind preset placed in the world; materials name it by its name hash.
class CTreeWindPreset : public CLo
{
public:
    QM_CLASS_IDENTITY(kcidTreeWindPreset)

    void InitFromDefinition(const SSpawnArgs *pargs) override;
    // Entered in the preset table under its name hash while in the world.
    void OnAdd() override;
    void OnRemove() override;

    float m_aflParams[kcflTreeWindParams] = {};
    const float *m_pflFrame = nullptr; // this frame's copy
    uint8_t m_fDirty = 1;              // no copy made this frame yet
};

// The tree wind presets that vegetation data refers to. One global object;
// main thread.
class CTreeWindPresetTable
{
public:
    // Start-up phase 2: the default block.
    void InitDefaults();
    // The render front end's frame starts: a fresh default copy, every preset
    // copies its block again on its first lookup.
    void BeginFrame();
    // This frame's copy of the preset's block; for an unknown hash the default
    // copy and false.
    bool FFindParams(uint64_t hash, const float **ppfl);

    void Add(uint64_t hash, CTreeWindPreset *ppreset);
    void Remove(uint64_t hash, CTreeWindPreset *ppreset);

private:
    std::unordered_map<uint64_t, CTreeWindPreset *> m_mpHashPreset;
    float *m_pflDefault = nullptr;
    const float *m_pflDefaultFrame = nullptr;
};

extern CTreeWindPresetTable g_treewindpresettable;
