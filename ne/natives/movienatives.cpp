// Movie natives: waiting for, stopping and suppressing movies.

#include "ne/cine/movie.h"
#include "ne/cine/moviemanager.h"
#include "ne/cine/stopambientmovie.h"
#include "ne/natives/nativebodies.h"
#include "ne/script/splicethread.h"
#include "ne/script/splicewaitable.h"

namespace {

// Done when the movie has finished (stopped or in its last state).
class CMovieEndWaitable final : public CSpliceWaitableListed
{
public:
    explicit CMovieEndWaitable(CMovie *pmovie) : CSpliceWaitableListed(kSpliceWaitClock2), m_pmovie(pmovie)
    {
        TakeObjectRef(reinterpret_cast<CBasic **>(&m_pmovie), pmovie);
    }
    ~CMovieEndWaitable() override { DropObjectRef(reinterpret_cast<CBasic **>(&m_pmovie)); }
    bool FPoll() override
    {
        std::lock_guard<std::mutex> lock(g_moviemanager.m_mutex);
        return !m_pmovie || m_pmovie->FIsFinishedOrFailed();
    }

    CMovie *m_pmovie; // counted
};

} // namespace

void NativeWaitMovie(const CGlobalNativeCtx *, CMovie *movie)
{
    if (!movie || !PSpliceThreadCurrent())
        return;
    {
        std::lock_guard<std::mutex> lock(g_moviemanager.m_mutex);
        if (movie->FIsFinishedOrFailed())
            return;
        movie->m_fWaitedOn = true;
    }
    auto *pwait = new CMovieEndWaitable(movie);
    pwait->AddRef();
    RunWithCurrentSpliceThread(pwait);
    pwait->Release();
}

void NativeStopMovie(const CGlobalNativeCtx *, CMovie *movie)
{
    if (!movie)
        return;
    std::lock_guard<std::mutex> lock(g_moviemanager.m_mutex);
    movie->Stop();
}

void NativeStopAllMovies(const CGlobalNativeCtx *)
{
    g_moviemanager.StopAll(false);
}

CStopAmbientMovie *NativeStopAmbMoviePush(const CGlobalNativeCtx *)
{
    return new CStopAmbientMovie;
}
