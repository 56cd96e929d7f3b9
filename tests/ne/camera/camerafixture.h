#pragma once

#include "ne/camera/view.h"
#include "ne/core/frameclock.h"
#include "ne/world/worldmgr.h"

#include <gtest/gtest.h>
#include <memory>

// Camera tests drive the frame clock's ticks by hand and give the world a current view; both
// are put back afterwards.
struct SCameraFixture : ::testing::Test
{
    SCameraFixture()
    {
        m_clockSaved = g_frameclock;
        for (STickClock &clk : g_frameclock.m_aclk) {
            clk.m_tick = 14400;
            clk.m_dt = 1.0f / 60.0f;
            clk.m_rScale = 1.0f;
        }
    }
    ~SCameraFixture() override
    {
        if (g_worldmgr.m_pviewCur == m_pviewCur.get())
            g_worldmgr.m_pviewCur = nullptr;
        g_frameclock = m_clockSaved;
    }

    // Moves a clock on by whole ticks.
    static void Advance(clockk clk, int32_t cTick) { g_frameclock.m_aclk[clk].m_tick += cTick; }
    static void AdvanceAll(int32_t cTick)
    {
        for (int i = 0; i < CLOCKK_Max; ++i)
            g_frameclock.m_aclk[i].m_tick += cTick;
    }
    // A world view placed at the start position, made the world's current view.
    CView *PCurrentView()
    {
        if (!m_pviewCur) {
            m_pviewCur = std::make_unique<CView>();
            m_pviewCur->SetLookAt({2000.0f, 0.0f, 500.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, 0.0f, 0.0f, 0.0f);
            g_worldmgr.m_pviewCur = m_pviewCur.get();
        }
        return m_pviewCur.get();
    }

    CFrameClock m_clockSaved{};
    std::unique_ptr<CView> m_pviewCur;
};
