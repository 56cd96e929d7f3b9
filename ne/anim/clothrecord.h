#pragma once

#include <cstdint>

// The cloth record of an animation set whose skeleton has cloth: which cloth pieces simulate
// and draw, as a first mask and a pair of second masks. Object groups add and remove their
// pieces. Main thread.
struct SClothRecord
{
    void AddPieces(uint64_t grfFirst, const uint64_t agrfSecond[2])
    {
        m_grfPieces |= grfFirst;
        m_agrfPieces2[0] |= agrfSecond[0];
        m_agrfPieces2[1] |= agrfSecond[1];
    }
    void RemovePieces(uint64_t grfFirst, const uint64_t agrfSecond[2])
    {
        m_grfPieces &= ~grfFirst;
        m_agrfPieces2[0] &= ~agrfSecond[0];
        m_agrfPieces2[1] &= ~agrfSecond[1];
    }

    uint64_t m_grfPieces = 0;
    uint64_t m_agrfPieces2[2] = {0, 0};
};
