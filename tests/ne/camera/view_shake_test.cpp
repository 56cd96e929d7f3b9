#include "camerafixture.h"
#include "ne/camera/cm.h"
#include "ne/phys/jolt.h"
#include "ne/phys/joltobject.h"

namespace {

class CCmStill final : public CCm
{
public:
    explicit CCmStill(bool fIgnoreJolts) : CCm(5) { m_fIgnoreJolts = fIgnoreJolts; }
    void Apply() override {}
};

struct ViewShake : SCameraFixture
{
    ViewShake()
    {
        CJoltObject::StopAllJolts();
        // Felt everywhere, full strength from 0.2 s on: (5, 5, 5) in the camera's own axes.
        CJoltObject::AddJoltOnObject(JOLTK_CustomLocal, kgrfJoltContinuous, nullptr, {}, 0.0f, 5.0f, 0, 0, 0,
                                     0.0f, 3.4028235e38f, -1, -1);
        Advance(CLOCKK_Game, TICKS_PER_SECOND);
        SXform::FromAxisAngle(m_xformWorld, g_vecZAxis, 1.5707964f); // facing +y: left is -x
        m_xformWorld.row[3] = {100, 200, 300, 1};
    }
    ~ViewShake() override { CJoltObject::StopAllJolts(); }

    SXform m_xformWorld;
};

TEST_F(ViewShake, TheWorldShakeMovesTheRenderMatrixInTheCamerasOwnAxes)
{
    CView view;
    view.SetWorldMatrix(m_xformWorld);
    const SVec4 &pos = view.m_xformRender.row[3];
    EXPECT_NEAR(pos.x, 100.0f - 5.0f, 1e-3f); // forward +y, left -x, up +z
    EXPECT_NEAR(pos.y, 200.0f + 5.0f, 1e-3f);
    EXPECT_NEAR(pos.z, 300.0f + 5.0f, 1e-3f);
    EXPECT_EQ(view.m_xformWorld.row[3].x, 100.0f); // the camera itself stays
    EXPECT_EQ(view.m_xformRenderCopy.row[3].x, view.m_xformRender.row[3].x);
}

TEST_F(ViewShake, AViewOrActiveModeThatRefusesShakeRendersFromTheWorldMatrix)
{
    CView viewNoShake;
    viewNoShake.m_fNoShake = 1;
    viewNoShake.SetWorldMatrix(m_xformWorld);
    EXPECT_EQ(viewNoShake.m_xformRender.row[3].x, 100.0f);

    CView view;
    CCmStill cmIgnoring(true);
    cmIgnoring.AttachToView(&view);
    view.SetWorldMatrix(m_xformWorld);
    EXPECT_EQ(view.m_xformRender.row[3].y, 200.0f);
    cmIgnoring.DetachFromView();

    CCmStill cmTaking(false);
    cmTaking.AttachToView(&view);
    view.SetWorldMatrix(m_xformWorld);
    EXPECT_NEAR(view.m_xformRender.row[3].y, 205.0f, 1e-3f);
    cmTaking.DetachFromView();
}

} // namespace
