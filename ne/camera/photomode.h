#pragma once

// The one photo-mode object of the process, reached through PPhotoMode: whether photo mode is off,
// requested, active or being left. Main thread only, no lock.
class CPhotoMode
{
public:
    // Last camera call of the frame: turns a pending request into the active state or back off.
    void Update();
};

CPhotoMode *PPhotoMode();
