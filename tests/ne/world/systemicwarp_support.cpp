#include "ne/world/warprequest.h"
#include "ne/world/worldmgr.h"

namespace {

CWarpRequest *s_preqTest = nullptr;

} // namespace

void BeginTestWarp()
{
    SWarpParams params;
    params.strWorldName = CStr("fixture_w");
    s_preqTest = new CWarpRequest(params, SWarpOptions{});
    g_worldmgr.m_apwproc.Append(s_preqTest);
    g_worldmgr.m_pwprocCur = s_preqTest;
}

void SettleTestWarp()
{
    s_preqTest->m_state = WARPSTATE_Settle;
    s_preqTest->Update();
}

void EndTestWarp()
{
    g_worldmgr.m_apwproc.m_c = 0;
    g_worldmgr.m_pwprocCur = nullptr;
    delete s_preqTest;
    s_preqTest = nullptr;
}
