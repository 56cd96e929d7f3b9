#include "extern/qvapp/Src/qvdisplayhandshake.h"
#include "extern/qvapp/Src/qvevent.h"
#include "tests/extern/qvapp/appfixture.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

using namespace qv;

constexpr int64_t kmsHangGuard = 10000; // a side that is there answers long before this
constexpr int64_t kmsGone = 20;         // for the side that is not there

class DisplayHandshakeTest : public qmtest::AppTest
{
protected:
    DisplayHandshakeTest()
    {
        EXPECT_TRUE(CreateServices());
        EXPECT_TRUE(GetLog()->Start());
    }

    QvEvent m_evBegin{false};
    QvEvent m_evRenderDone{false};
    QvEvent m_evMainDone{false};
    SQvDisplayHandshake m_hs{&m_evBegin, &m_evRenderDone, &m_evMainDone};
};

// The render side on its own thread, waiting for main-done; the main thread's steps come in the
// agreed order and the render side is released only after the main thread finished.
TEST_F(DisplayHandshakeTest, ChangeCompletesWithARenderThreadThatWaitsForTheMainThread)
{
    std::vector<const char *> steps;
    std::mutex lock;
    auto step = [&](const char *psz) {
        std::lock_guard<std::mutex> guard(lock);
        steps.push_back(psz);
    };
    std::thread render([&] {
        // Polls as a render thread does every frame, without waiting.
        while (!FTakeDisplayChange(m_hs, false, 0))
            std::this_thread::yield();
        step("render applied");
        FinishRenderSide(m_hs, true, kmsHangGuard);
        step("render released");
    });
    StartDisplayChange(m_hs);
    ASSERT_TRUE(FAwaitRenderSide(m_hs, kmsHangGuard));
    step("main finished");
    FinishDisplayChange(m_hs);
    render.join();
    EXPECT_EQ(steps, (std::vector<const char *>{"render applied", "main finished", "render released"}));
    EXPECT_EQ(LogText().find("within"), std::string::npos);
}

TEST_F(DisplayHandshakeTest, DecoupledRenderSideRunsInsideTheMainThread)
{
    StartDisplayChange(m_hs);
    ASSERT_TRUE(FTakeDisplayChange(m_hs, true, kmsHangGuard));
    FinishRenderSide(m_hs, false, kmsHangGuard);
    EXPECT_TRUE(FAwaitRenderSide(m_hs, kmsHangGuard));
    FinishDisplayChange(m_hs);
}

TEST_F(DisplayHandshakeTest, MainThreadCancelsWhenNoRenderSideTakesTheChange)
{
    StartDisplayChange(m_hs);
    EXPECT_FALSE(FAwaitRenderSide(m_hs, kmsGone));
    EXPECT_NE(LogText().find("[QvApp] Display change cancelled: no render side took it within 20 ms."),
              std::string::npos)
        << LogText();
    // The begin was taken back: a render side that shows up later finds nothing to do.
    EXPECT_FALSE(FTakeDisplayChange(m_hs, false, 0));
}

TEST_F(DisplayHandshakeTest, MainThreadGivesUpOnARenderSideThatDiedMidChange)
{
    StartDisplayChange(m_hs);
    ASSERT_TRUE(FTakeDisplayChange(m_hs, false, 0)); // and never reports back
    EXPECT_FALSE(FAwaitRenderSide(m_hs, kmsGone));
    EXPECT_NE(
        LogText().find("[QvApp] Display change abandoned: the render side did not finish within 40 ms."),
        std::string::npos);
}

TEST_F(DisplayHandshakeTest, RenderSideStopsWaitingForAMainThreadThatIsGone)
{
    EXPECT_FALSE(FTakeDisplayChange(m_hs, true, kmsGone));
    EXPECT_NE(LogText().find("[QvApp (Render Thread)] No display change began within 20 ms."),
              std::string::npos);
    StartDisplayChange(m_hs);
    ASSERT_TRUE(FTakeDisplayChange(m_hs, true, kmsGone));
    FinishRenderSide(m_hs, true, kmsGone);
    EXPECT_NE(LogText().find(
                  "[QvApp (Render Thread)] The main thread did not finish the display change within 20 ms."),
              std::string::npos);
}

TEST_F(DisplayHandshakeTest, SignalsLeftByATimedOutChangeDoNotLeakIntoTheNext)
{
    // A change whose render side finished late, after the main thread had given up, and whose
    // main side finished after the render side had stopped waiting.
    m_evRenderDone.Set();
    m_evMainDone.Set();
    StartDisplayChange(m_hs);
    EXPECT_FALSE(m_evRenderDone.FTry()); // the stale render-done is gone
    ASSERT_TRUE(FTakeDisplayChange(m_hs, false, 0));
    EXPECT_FALSE(m_evMainDone.FTry()); // and so is the stale main-done
}

} // namespace
