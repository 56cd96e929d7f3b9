#include "ne/cine/moviemanager.h"

CMovieManager g_moviemanager;

void CMovieManager::Start()
{
    // The decoder worker and its frame pools come with movie playback; there is nothing to start.
}

void UpdateMovies(int)
{
    // No movie can be created yet, so none advances.
}

bool FIsMovieShowing()
{
    return g_moviemanager.m_fMovieShowing;
}
