#pragma once

#include "ne/world/skipcutscene.h"

class CMovie;

// The movie a warp plays while it loads, handed to the UI as the skippable candidate. The warp
// keeps the movie's count; the candidate only points at it and withdraws before the warp lets
// the movie go. Main thread.
class CWarpMovieCandidate final : public ISkippableCutscene
{
public:
    ~CWarpMovieCandidate() override { Withdraw(); }

    // Makes the movie the UI's current candidate (its screen hears of it).
    void Hand(CMovie *pmovie);
    // Stops being the candidate when it still is one.
    void Withdraw();

    bool FCanSkip() override;
    bool Skip() override;

    CMovie *m_pmovie = nullptr; // weak: the warp holds it
};
