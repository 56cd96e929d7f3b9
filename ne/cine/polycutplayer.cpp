#include "ne/cine/polycutplayer.h"

CPolycutPlayer g_polycutplayer;

void CPolycutPlayer::Init()
{
    // Stream rings and slots come with polycut streaming; nothing can be created before then.
}

void CPolycutPlayer::TickTimeline()
{
    // No polycut can be current yet.
}

void CPolycutPlayer::TickFrame()
{
    // No polycut is loaded yet, so no slot streams and nothing ticks.
}

void CPolycutPlayer::TickStages()
{
    // The play queue stays empty until polycuts can be loaded.
}

void CPolycutPlayer::TickPresentation()
{
    // No polycut can be current yet.
}
