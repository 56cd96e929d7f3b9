#pragma once

#include "ne/core/stream.h"
#include "ne/file/texmeshformat.h"

#include <cstdint>
#include <vector>

class CTexman;

// Input stream over the bytes of a file handed in piece by piece: it keeps
// what is not consumed yet, and a read that runs out before the file's end
// marks the stream starved instead of reaching the end.
class CTexmanChunkStream : public CInStream
{
public:
    CTexmanChunkStream() : CInStream(kgrfStreamDefault) {}

    void Reset(uint64_t cbFile);
    void Append(const uint8_t *pb, uint64_t cb);
    void Refill(uint64_t *pcb, const uint8_t **ppb) override;
    uint64_t Size() override { return m_cbFile; }
    bool FAllGiven() const { return m_cbDelivered >= m_cbFile; }
    uint64_t CbBuffered() const { return m_cbAvail; }

    struct SMark
    {
        const uint8_t *pbCur;
        uint64_t cbAvail;
        uint8_t fError;
    };
    SMark Mark() const { return {m_pbCur, m_cbAvail, m_fError}; }
    void Rewind(const SMark &mark);

    uint64_t m_cbFile = 0;
    bool m_fStarved = false;

private:
    std::vector<uint8_t> m_ab; // unconsumed bytes and those just appended
};

// The manifest parse, resumed each time more of the file is buffered.
class CTexmanManifestParser
{
public:
    enum
    {
        kresultMore = 0,
        kresultDone = 1,
        kresultFailed = 2,
    };

    void Reset(uint64_t cbFile, int64_t stamp);
    void Feed(const uint8_t *pb, uint64_t cb) { m_stream.Append(pb, cb); }
    // Parses what the buffered bytes allow and registers what it read.
    int Step(CTexman *ptexman);
    bool FAllGiven() const { return m_stream.FAllGiven(); }

    int m_stage = 0; // 0 to 4; 5 told to stop
    int64_t m_stamp = 0;
    CTexmanChunkStream m_stream;
    int32_t m_cTex = 0;
    int32_t m_cMesh = 0;
    std::vector<STexmanManifestTexture> m_atex;
    std::vector<STexmanMeshDesc> m_amesh;
    size_t m_iNext = 0; // the record the stage resumes at
    uint32_t m_ibTailEnd = 0;

private:
    bool FStampNewer(CTexman *ptexman, uint64_t hash);
    void RegisterTail(CTexman *ptexman, STexmanManifestTexture &tex, uint64_t cbTail);
};
