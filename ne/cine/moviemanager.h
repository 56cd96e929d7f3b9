#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

class CMovie;

// The one movie manager: owns every movie, runs the decoder worker and
// advances the movies twice per frame. Static object; its requests and frame
// updates run on the main thread; movie fields change under its lock.
class CMovieManager
{
public:
    // Once, in start-up phase 2.
    void Start();
    // Stops every movie of the list that has not reached its last state; with fKeepWorldMovie
    // the world's current movie (the live warp's movie) plays on.
    void StopAll(bool fKeepWorldMovie);
    // For the world's unload: stops every movie as StopAll does and runs the early frame pass
    // until none but the kept one is left unfinished.
    void Flush(bool fKeepWorldMovie);
    // A new movie of that name and kind (not counted yet: the caller takes the reference). With
    // no decoder a movie cannot be read, and a movie that cannot be read counts as finished.
    CMovie *PCreateMovie(const char *pszName, int32_t kind);
    // Starts playing the movie.
    void Play(CMovie *pmovie);

    std::mutex m_mutex;            // the movie lock
    bool m_fActive = false;        // started
    std::vector<CMovie *> m_apmovie; // not counted: a movie leaves the list as it goes
    int m_cAmbientSuppressed = 0;  // holders keeping ambient movies off
    bool m_fMovieShowing = false;  // a movie covers the screen
};

extern CMovieManager g_moviemanager;

// The frame update of every movie: pass 0 from the frame function, pass 1
// from the world's late frame lists.
void UpdateMovies(int pass);

// True while a movie covers the screen.
bool FIsMovieShowing();
