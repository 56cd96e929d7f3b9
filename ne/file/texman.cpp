#include "ne/file/texman.h"

CTexman g_texman;

void CTexman::Init()
{
    // The tables live in the memory regions, which are not reserved yet.
}

void CTexman::FinishJobs()
{
    // No streaming step submits jobs yet, so there is nothing to wait for.
}

void CTexmanLevel::ClearMarks()
{
    // Nothing marks textures or meshes until texture and mesh manifests load.
}
