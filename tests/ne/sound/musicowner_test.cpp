#include "ne/character/hero.h"
#include "ne/object/lo.h"
#include "ne/script/signalargs.h"
#include "ne/script/signalhub.h"
#include "ne/sound/musicowner.h"
#include "ne/sound/soundmanager.h"

#include <gtest/gtest.h>

namespace {

TEST(MusicOwner, OnlyTheLocalHerosMissionFailureMarksTheMusicFailed)
{
    CLo hero, other;
    CLo *pheroBefore = g_pHero;
    g_pHero = &hero;
    g_soundmanager.Init();
    g_musicowner.m_fFailed = 0;
    const auto fire = [](CBasic *pobj) {
        CSignalArgs args;
        args.AppendObject(pobj, pobj ? pobj->ClassId() : 0);
        FireSignal(&g_signalhub, kSignalHeroMissionFailed, &args);
    };
    fire(&other);
    fire(nullptr);
    EXPECT_EQ(g_musicowner.m_fFailed, 0);
    fire(&hero);
    EXPECT_EQ(g_musicowner.m_fFailed, 1);
    g_musicowner.m_fFailed = 0;
    g_pHero = pheroBefore;
}

} // namespace
