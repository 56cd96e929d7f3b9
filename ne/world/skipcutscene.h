#pragma once

// Something playing now that the player may skip (a cutscene, a movie, a warp sequence). At most
// one candidate is current; it is not counted, so an implementation unregisters before it dies,
// and only while it is the current one. Main thread.
class ISkippableCutscene
{
public:
    virtual ~ISkippableCutscene() = default;
    // True when it can be skipped now.
    virtual bool FCanSkip() = 0;
    // Ends or jumps over its own sequence; true when it did.
    virtual bool Skip() = 0;
};

// Makes the candidate current (replacing any other without telling it) and tells the UI screen
// of the kind "SkipCutscene", when there is one.
void RegisterSkippableCutscene(ISkippableCutscene *pcandidate);
// Clears the current candidate and tells that screen.
void UnregisterSkippableCutscene();
ISkippableCutscene *PSkippableCutscene();
// The game allows skipping (a New Game Plus slot or world mode), no pause menu is shown, and a
// candidate is registered that says yes.
bool FCanSkipCutscene();
// The UI's skip request: the candidate's skip when FCanSkipCutscene holds, else false.
bool FRequestSkipCutscene();
