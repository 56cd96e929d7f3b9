#include "ne/world/warpmovieskip.h"

#include "ne/cine/movie.h"

void CWarpMovieCandidate::Hand(CMovie *pmovie)
{
    m_pmovie = pmovie;
    RegisterSkippableCutscene(this);
}

void CWarpMovieCandidate::Withdraw()
{
    if (PSkippableCutscene() == this)
        UnregisterSkippableCutscene();
    m_pmovie = nullptr;
}

bool CWarpMovieCandidate::FCanSkip()
{
    return m_pmovie && !m_pmovie->FIsFinishedOrFailed();
}

bool CWarpMovieCandidate::Skip()
{
    if (!FCanSkip())
        return false;
    m_pmovie->Stop();
    return true;
}
