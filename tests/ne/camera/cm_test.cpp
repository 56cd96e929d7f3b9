#include "ne/camera/cm.h"
#include "ne/camera/view.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Records the activation calls it receives in a shared log.
class CCmProbe final : public CCm
{
public:
    CCmProbe(uint32_t priority, std::string *plog, char ch) : CCm(priority), m_plog(plog), m_ch(ch) {}
    void Activate() override { *m_plog += std::string("+") + m_ch; }
    void Deactivate(CCm *pcmNew) override
    {
        *m_plog += std::string("-") + m_ch;
        m_pcmDeactivatedFor = pcmNew;
    }
    void Apply() override {}

    std::string *m_plog;
    char m_ch;
    CCm *m_pcmDeactivatedFor = nullptr;
};

} // namespace

TEST(CameraMode, HigherPriorityTakesOverAndLowerChangesNothing)
{
    CView view;
    std::string log;
    CCmProbe cmLow(0, &log, 'a'), cmHigh(3, &log, 'b'), cmLower(0, &log, 'c');
    cmLow.AttachToView(&view);
    cmHigh.AttachToView(&view);
    EXPECT_EQ(log, "+a-a+b");
    EXPECT_EQ(cmLow.m_pcmDeactivatedFor, &cmHigh);
    log.clear();
    cmLower.AttachToView(&view);
    EXPECT_EQ(log, "");
    EXPECT_TRUE(cmHigh.FIsActiveMode());
    cmHigh.DetachFromView();
    // Of the two equal modes, the one attached later stands in front.
    EXPECT_EQ(log, "-b+c");
    EXPECT_EQ(cmHigh.m_pcmDeactivatedFor, &cmLower);
    EXPECT_EQ(view.m_pcmActive, &cmLower);
}

TEST(CameraMode, EqualPriorityNewerModeWins)
{
    CView view;
    std::string log;
    CCmProbe cmAnimated(1, &log, 'a'), cmInterpolated(1, &log, 'i');
    cmAnimated.AttachToView(&view);
    cmInterpolated.AttachToView(&view);
    EXPECT_EQ(view.m_pcmActive, &cmInterpolated);
    EXPECT_EQ(cmAnimated.m_pcmDeactivatedFor, &cmInterpolated);
    ASSERT_EQ(view.m_apcm.size(), 2u);
    EXPECT_EQ(view.m_apcm[1], &cmAnimated);
}

TEST(CameraMode, FixedModeHoldsTheViewUntilDetached)
{
    CView view;
    std::string log;
    CCmProbe cmGameplay(0, &log, 'g');
    CCmFixed cmFixed;
    cmGameplay.AttachToView(&view);
    cmFixed.AttachToView(&view);
    EXPECT_TRUE(cmFixed.FIsActiveMode());
    EXPECT_FALSE(cmGameplay.FIsActiveMode());
    cmFixed.DetachFromView();
    EXPECT_TRUE(cmGameplay.FIsActiveMode());
    EXPECT_EQ(cmFixed.m_pview, nullptr);
    // A mode that dies attached leaves the view's list.
    {
        CCmFixed cmGone;
        cmGone.AttachToView(&view);
    }
    EXPECT_EQ(view.m_apcm.size(), 1u);
    EXPECT_TRUE(cmGameplay.FIsActiveMode());
}
