#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qmtest {

// Writes save files of any version and feature set straight from the format's tables, apart from
// the engine's writer, so that the reader is held against an encoding it did not produce. Tables
// are written with the counts given here (0 by default): the reader reads what the file counts.
struct SSaveGenSlot
{
    uint32_t kind = 0;
    uint32_t id = 0x1234;
    std::vector<uint32_t> aid;               // the id list, written as given
    std::string strClass = "Nil";            // v >= 325
    int32_t iClassOld = -1;                  // v < 325
    std::vector<uint64_t> apath;             // v >= 310
    int32_t iTaskOld = -1;                   // v < 310
    std::vector<int32_t> aiRing;             // one entry per value, newest first; the value in the I32
    int32_t cRingStored = -1;                // the count byte when not the list's size
    std::string strLocation = "loc";         // with F14
};

struct SSaveGenWorld
{
    uint32_t id = 0x1234;
    uint64_t qwTracked = 77;  // the closing value without F19
    std::vector<uint16_t> avEntry; // one entry with these values
    std::vector<uint64_t> aqwList;
};

struct SSaveGenAugment
{
    std::string strAugment;
    std::string strPassive;
    std::string strClosing = "Nil";
    int cPair = 0;
};

struct SSaveGen
{
    uint32_t version = 334;
    std::vector<int> aiFeature;              // positions 0..48 listed (v334)
    std::vector<uint64_t> aidFeatureExtra;   // further ids listed after them
    std::string strGdk = "Medium";           // v >= 326
    int8_t bGdk = 1;                         // v < 326
    std::vector<std::pair<std::string, float>> aplaytime; // v >= 326
    float aflPlayOld[3] = {0, 0, 0};         // v < 326
    uint8_t bAmmoOld = 0x80;                 // without F25
    uint64_t hashAmmo = ~0ull;               // with F25
    bool fObsoleteBoolF10 = true;            // write the Bool that F10 removes when F10 is absent
    std::vector<std::pair<uint64_t, int32_t>> acounter;
    std::vector<SSaveGenSlot> aslot;
    std::vector<SSaveGenWorld> aworld;
    std::vector<SSaveGenAugment> aaug;
    std::vector<int32_t> aiEquipped;         // row 0 of the equipped cells, by position
    std::vector<std::pair<uint64_t, std::vector<uint8_t>>> avar; // Sagewind persistent vars
    uint32_t uEnd = 0xDEADFEED;
    uint32_t uGuard24 = 0xBADBAD13;
    std::string strText36 = "hero|default"; // written with its NUL
    bool fBadChecksum = false;

    bool F(int i) const;
    // The whole file, header included.
    std::vector<uint8_t> Build() const;
};

// The feature positions 0..48.
std::vector<int> AllSaveFeatures();

} // namespace qmtest
