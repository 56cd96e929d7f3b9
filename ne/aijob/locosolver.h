#pragma once

#include <cstdint>
#include <vector>

class CMovie;

// The locomotion solver's frame: a pre-phase opened before frame-stage list 3 and finished
// after the world's awareness pass, and the update of every solver after list 0. Main thread.
class CLocoSolver
{
public:
    static void PrePhase3Update();
    static void FinishPrePhase3();
    static void UpdateAll();

    static bool s_fPrePhase3Open; // between PrePhase3Update and FinishPrePhase3
    static int32_t s_cPrePhase3;  // pre-phases finished
    static int32_t s_cUpdateAll;  // frames updated
};

// The locomotion requests of the frame, updated after the late frame-stage lists. Main thread.
class CLocoRequestList
{
public:
    // A locomotion request and the movie it was made for (null: gameplay's own).
    struct SRequest
    {
        const CMovie *pmovie = nullptr;
    };

    static void Update();
    // Keeps only the requests of the movie; with no movie the list empties.
    static void Process(const CMovie *pmovie);

    static int32_t s_cUpdate; // frames updated
    static std::vector<SRequest> s_arequest;
};
