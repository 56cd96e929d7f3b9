#include "ne/cine/stopambientmovie.h"

#include "ne/cine/moviemanager.h"

CStopAmbientMovie::CStopAmbientMovie()
{
    std::lock_guard<std::mutex> lock(g_moviemanager.m_mutex);
    ++g_moviemanager.m_cAmbientSuppressed;
}

CStopAmbientMovie::~CStopAmbientMovie()
{
    std::lock_guard<std::mutex> lock(g_moviemanager.m_mutex);
    if (g_moviemanager.m_cAmbientSuppressed > 0)
        --g_moviemanager.m_cAmbientSuppressed;
}
