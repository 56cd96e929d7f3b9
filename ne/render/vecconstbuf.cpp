#include "ne/render/vecconstbuf.h"

void CVecConstBuf::Reset()
{
    m_cGroup = 0;
    m_cVec = 0;
    m_fFinalized = 0;
    for (int i = 0; i < 4; ++i)
        m_agroup[i] = g_vecZero;
}

void CVecConstBuf::PushVec(const SVec4 &vec)
{
    if (m_cVec < s_cVecMax)
        m_avec[m_cVec++] = vec;
}

void CVecConstBuf::PushMatrix(const SVec4 arow[4])
{
    for (int i = 0; i < 4; ++i)
        PushVec(arow[i]);
}

void CVecConstBuf::Finalize()
{
    constexpr int kcGroupMax = s_cVecMax / 4;
    for (int iVec = 0; iVec < m_cVec && m_cGroup < kcGroupMax; iVec += 4) {
        SVec4 alane[4];
        for (int k = 0; k < 4; ++k)
            alane[k] = iVec + k < m_cVec ? m_avec[iVec + k] : g_vecConstBufPad;
        SVec4 *pgroup = &m_agroup[4 * m_cGroup++];
        pgroup[0] = {alane[0].x, alane[1].x, alane[2].x, alane[3].x};
        pgroup[1] = {alane[0].y, alane[1].y, alane[2].y, alane[3].y};
        pgroup[2] = {alane[0].z, alane[1].z, alane[2].z, alane[3].z};
        pgroup[3] = {alane[0].w, alane[1].w, alane[2].w, alane[3].w};
    }
    m_fFinalized = 1;
}
