#pragma once

// The one movie manager: owns every movie, runs the decoder worker and
// advances the movies twice per frame. Static object; its requests and frame
// updates run on the main thread.
class CMovieManager
{
public:
    // Once, in start-up phase 2.
    void Start();

    bool m_fMovieShowing = false; // a movie covers the screen
};

extern CMovieManager g_moviemanager;

// The frame update of every movie: pass 0 from the frame function, pass 1
// from the world's late frame lists.
void UpdateMovies(int pass);

// True while a movie covers the screen.
bool FIsMovieShowing();
