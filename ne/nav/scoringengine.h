#pragma once

// Spot searches: each engine scores candidate spots for its owner, inline or on a job worker. The
// two frame passes drive the asynchronous searches of the global list of active engines. Main
// thread only.
class CScoringEngine
{
public:
    // Before the world update, while simulating.
    static void UpdateEarly();
    // Near the end of the frame, after the world update.
    static void UpdateLate();
};
