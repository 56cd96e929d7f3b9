#pragma once

#include "ne/profile/savefeatures.h"

#include <cstdint>
#include <cstdio>
#include <vector>

class CInStream;
class COutStream;
struct SProfileData;
struct SSaveSlot;
struct SSaveReader;
struct SSaveWriter;
struct SSagewindProgress;
struct SWorldProgress;
template <class T> class CRecordMap;
struct SPersistentVar;

// The save file: {U32 version, U32 total length, U32 checksum (from version 334)} and the body.
// Writing and reading are pure over their arguments; the save worker writes, the loader reads.

constexpr uint32_t kverSave = 334;         // what this build writes
constexpr uint32_t kverSaveOldest = 281;   // the oldest file it reads
constexpr uint32_t kverSaveChecksum = 334; // the first version with a checksum
constexpr int32_t kcbSaveBuffer = 555008;  // 0x87800: the most a save file holds
constexpr uint32_t kcbSaveHeaderOld = 8;
constexpr uint32_t kcbSaveHeader = 12;
constexpr uint64_t kidSaveItemSource = 0x342928B26060C5EA; // item-count telemetry source

// Results of reading a body.
enum : int32_t
{
    SAVEREAD_Ok = 0,
    SAVEREAD_Corrupt = 1,
    SAVEREAD_TooOld = 2,
    SAVEREAD_TooNew = 3,
};

// version + end, plus every byte of data[start, end) as 0..255, in wrapping 32-bit arithmetic.
uint32_t SaveChecksum(const uint8_t *pb, int32_t ibStart, int32_t ibEnd, uint32_t version);

// The display values that close the profile section. The game saves what the display uses now;
// without them the record's own values are written.
struct SSaveDisplay
{
    int32_t iDisplayA = -1;
    uint8_t fDisplayB = 1;
    float flHdrBrightness = 0; // 0..1
};

// Writes the body of a record and its slot list into a save-mode output stream.
void WriteSaveBody(const SProfileData &data, COutStream *pstream, const std::vector<SSaveSlot> &aslot,
                   const SSaveDisplay *pdisplay = nullptr);
// Fills a freshly constructed record and its slot list from a body stream of the version;
// SAVEREAD_*. A trace file, when given, receives every field read.
int32_t ReadSaveBody(SProfileData *pdata, CInStream *pstream, uint32_t version, std::vector<SSaveSlot> *paslot,
                     FILE *pfTrace = nullptr);

// Builds a whole file of the record (its own slot list) in a buffer of kcbSaveBuffer bytes, which
// is zeroed first. The file's length, or 0 when the body does not fit.
int32_t WriteSaveBuffer(const SProfileData &data, uint8_t *pbBuffer, const SSaveDisplay *pdisplay = nullptr);

// The header check before reading: the version is not 0, the total length is at least 12, at
// most kcbSaveBuffer and at most the bytes read, and from version 334 on the checksum matches.
// Gives the body's offset and length.
bool FCheckSaveHeader(const uint8_t *pb, int32_t cbRead, uint32_t *pversion, int32_t *pibBody, int32_t *pcbBody);

// Reads a whole file image of cbRead bytes: the header check (a failure is SAVEREAD_Corrupt),
// then the body into the record.
int32_t ReadSaveFile(const uint8_t *pb, int32_t cbRead, SProfileData *pdata, FILE *pfTrace = nullptr);

// The feature list a reader found, for the dump tool; 0 for files without one.
grfsavefeature SaveFileFeatures(const uint8_t *pb, int32_t cbRead);

// The records of the body, shared with the co-op state stream. grfPart selects the parts of a
// record (world: 1 entries and words, 2 maps, list and flags; Sagewind: 1, 2 or 4).
void WriteSlotRecord(SSaveWriter *pw, const SSaveSlot &slot);
bool FReadSlotRecord(SSaveReader *pr, SSaveSlot *pslot);
void WriteWorldRecord(SSaveWriter *pw, const SWorldProgress &world, uint32_t grfPart);
// The U64 that closes older world records (the slot's tracked id) goes to *pqwTracked.
bool FReadWorldRecord(SSaveReader *pr, SWorldProgress *pworld, uint32_t grfPart, uint64_t *pqwTracked);
void WriteSagewindSection(SSaveWriter *pw, const SSagewindProgress &sgw, uint32_t grfPart);
// False when an augment entry holds more pairs than it has room for.
bool FReadSagewindSection(SSaveReader *pr, SSagewindProgress *psgw, uint32_t grfPart);
void WritePersistentVars(SSaveWriter *pw, const CRecordMap<SPersistentVar> &mpvar);
bool FReadPersistentVars(SSaveReader *pr, CRecordMap<SPersistentVar> *pmpvar);
// The weekly-reward table: U8 count, then per entry a name and a U16.
bool FReadWeeklyTable(SSaveReader *pr, SSagewindProgress *psgw);
