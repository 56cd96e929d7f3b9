#include "ne/cine/moviemanager.h"

#include "ne/cine/movie.h"
#include "ne/world/worldmgr.h"

#include <chrono>
#include <thread>

CMovieManager g_moviemanager;

void CMovieManager::Start()
{
    // The decoder worker and its frame pools come with movie playback.
    m_fActive = true;
}

namespace {

CMovie *PKeptMovie(bool fKeepWorldMovie)
{
    return fKeepWorldMovie ? g_worldmgr.GetWarpMovie() : nullptr;
}

} // namespace

void CMovieManager::StopAll(bool fKeepWorldMovie)
{
    CMovie *pmovieKept = PKeptMovie(fKeepWorldMovie);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_fActive)
        return;
    for (CMovie *pmovie : m_apmovie) {
        if (pmovie->m_state != CMovie::s_stateLast && pmovie != pmovieKept)
            pmovie->Stop();
    }
}

void CMovieManager::Flush(bool fKeepWorldMovie)
{
    // Movies exist only once the manager has started; StopAll stops nothing before.
    if (m_apmovie.empty() || !m_fActive)
        return;
    CMovie *pmovieKept = PKeptMovie(fKeepWorldMovie);
    auto fAnyUnfinished = [this, pmovieKept] {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const CMovie *pmovie : m_apmovie) {
            if (pmovie != pmovieKept && pmovie->m_state < CMovie::s_stateLast)
                return true;
        }
        return false;
    };
    for (;;) {
        StopAll(fKeepWorldMovie);
        if (!fAnyUnfinished())
            return;
        std::this_thread::sleep_for(std::chrono::microseconds(3));
        UpdateMovies(0);
    }
}

void UpdateMovies(int pass)
{
    // Playback is not built: a stopped movie reaches its last state at the next early pass, as
    // the decoder would let it go at once.
    if (pass != 0)
        return;
    std::lock_guard<std::mutex> lock(g_moviemanager.m_mutex);
    for (CMovie *pmovie : g_moviemanager.m_apmovie) {
        if (pmovie->m_fStopped && pmovie->m_state < CMovie::s_stateLast)
            pmovie->m_state = CMovie::s_stateLast;
    }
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
