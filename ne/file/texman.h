#pragma once

// The marks of one level: the textures and meshes a world's stream-asset
// state holds. Main thread.
class CTexmanLevel
{
public:
    // Clears the marks the level's lists name and frees the lists.
    void ClearMarks();
};

// The texture and mesh streaming manager. One global object; main thread
// (the streaming jobs read it only between their submission and FinishJobs).
class CTexman
{
public:
    // Start-up phase 2: the manager's tables.
    void Init();
    // Waits for the streaming jobs of the last step; every change to the
    // tables the jobs read calls it first.
    void FinishJobs();

    CTexmanLevel m_level; // the current world's marks
};

extern CTexman g_texman;
