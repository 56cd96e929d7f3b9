#include "ne/cine/moviemanager.h"

#include "ne/cine/movie.h"

CMovieManager g_moviemanager;

void CMovieManager::Start()
{
    // The decoder worker and its frame pools come with movie playback.
    m_fActive = true;
}

void CMovieManager::StopAll()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_fActive)
        return;
    for (CMovie *pmovie : m_apmovie) {
        if (pmovie->m_state != CMovie::s_stateLast)
            pmovie->Stop();
    }
}

void UpdateMovies(int)
{
    // No movie can be created yet, so none advances.
}

bool FIsMovieShowing()
{
    return g_moviemanager.m_fMovieShowing;
}

CMovie *CMovieManager::PCreateMovie(const char *, int32_t)
{
    CMovie *pmovie = new CMovie;
    pmovie->Stop();
    return pmovie;
}

void CMovieManager::Play(CMovie *pmovie)
{
    if (pmovie && !pmovie->FIsFinishedOrFailed() && pmovie->m_state == 0)
        pmovie->m_state = 1;
}
