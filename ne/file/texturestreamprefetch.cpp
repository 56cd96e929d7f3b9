#include "ne/file/texturestreamprefetch.h"

CTextureStreamPrefetch *CTextureStreamPrefetch::s_ppointHead = nullptr;
CTextureStreamPrefetch *CTextureStreamPrefetch::s_ppointTail = nullptr;

CTextureStreamPrefetch::CTextureStreamPrefetch(const SVec4 &pos, float fov, int32_t mode)
    : m_pos(pos), m_fov(fov), m_mode(mode)
{
    m_ppointPrev = s_ppointTail;
    if (s_ppointTail)
        s_ppointTail->m_ppointNext = this;
    else
        s_ppointHead = this;
    s_ppointTail = this;
}

CTextureStreamPrefetch::~CTextureStreamPrefetch()
{
    if (m_ppointPrev)
        m_ppointPrev->m_ppointNext = m_ppointNext;
    else
        s_ppointHead = m_ppointNext;
    if (m_ppointNext)
        m_ppointNext->m_ppointPrev = m_ppointPrev;
    else
        s_ppointTail = m_ppointPrev;
}

bool CTextureStreamPrefetch::FAnyPositiveMode()
{
    for (const CTextureStreamPrefetch *ppoint = s_ppointHead; ppoint; ppoint = ppoint->m_ppointNext) {
        if (ppoint->m_mode > 0)
            return true;
    }
    return false;
}
