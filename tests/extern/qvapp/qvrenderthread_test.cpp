#include "extern/qvapp/Src/qvevent.h"
#include "extern/qvapp/Src/qvrenderthread.h"
#include "tests/extern/qvapp/appfixture.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

using namespace qv;

// A channel with its own state and a render thread whose commands record what ran; a command
// that overlaps another counts as an overlap.
class RenderThreadTest : public qmtest::AppTest
{
protected:
    RenderThreadTest() : m_channel{&m_evCommand, &m_evReply, &m_lock, &m_command, &m_result, &m_fRunning} {}
    ~RenderThreadTest() override
    {
        if (m_thread.joinable()) {
            SendRenderCommand(m_channel, kRenderCmdQuit);
            m_thread.join();
        }
    }

    void Start()
    {
        m_fRunning = true;
        m_thread = std::thread([this] { RunRenderCommandLoop(m_channel, Run, this); });
    }

    static bool Run(void *pv, int32_t command)
    {
        auto *ptest = static_cast<RenderThreadTest *>(pv);
        if (ptest->m_cInside.fetch_add(1) != 0)
            ptest->m_cOverlap.fetch_add(1);
        std::this_thread::yield();
        ptest->m_ran.push_back(command); // only the render thread writes it
        ptest->m_cInside.fetch_sub(1);
        return command != kRenderCmdApplyConfig;
    }

    QvEvent m_evCommand{false};
    QvEvent m_evReply{false};
    std::mutex m_lock;
    int32_t m_command = 0;
    uint8_t m_result = 0;
    bool m_fRunning = false;
    SQvRenderChannel m_channel;
    std::thread m_thread;
    std::vector<int32_t> m_ran;
    std::atomic<int> m_cInside{0};
    std::atomic<int> m_cOverlap{0};
};

TEST_F(RenderThreadTest, CommandsRunOneAtATimeInTheOrderSent)
{
    Start();
    EXPECT_TRUE(SendRenderCommand(m_channel, kRenderCmdCreateSwapChain));
    EXPECT_FALSE(SendRenderCommand(m_channel, kRenderCmdApplyConfig)); // its result comes back
    EXPECT_TRUE(SendRenderCommand(m_channel, kRenderCmdPresent));
    EXPECT_EQ(m_ran, (std::vector<int32_t>{1, 2, 3}));

    // Several senders at once queue on the command lock.
    std::vector<std::thread> senders;
    std::atomic<int> cTrue{0};
    for (int i = 0; i < 4; ++i)
        senders.emplace_back([&] {
            for (int j = 0; j < 50; ++j)
                cTrue += SendRenderCommand(m_channel, kRenderCmdRefreshAdapter) ? 1 : 0;
        });
    for (std::thread &t : senders)
        t.join();
    EXPECT_EQ(cTrue.load(), 200);
    EXPECT_EQ(m_ran.size(), 203u);
    EXPECT_EQ(m_cOverlap.load(), 0);
}

TEST_F(RenderThreadTest, UnknownCommandGetsItsReplyAndFalse)
{
    Start();
    EXPECT_FALSE(SendRenderCommand(m_channel, 42));
    EXPECT_FALSE(SendRenderCommand(m_channel, 0));
    EXPECT_TRUE(m_ran.empty());
    EXPECT_TRUE(SendRenderCommand(m_channel, kRenderCmdPresent)); // the thread still answers
}

TEST_F(RenderThreadTest, WithoutARenderThreadSendingFailsAtOnce)
{
    EXPECT_FALSE(SendRenderCommand(m_channel, kRenderCmdPresent));
    EXPECT_FALSE(m_evCommand.FTry()); // nothing was handed over
}

TEST_F(RenderThreadTest, AfterQuitEverySenderFailsInsteadOfWaiting)
{
    ASSERT_TRUE(CreateServices());
    ASSERT_TRUE(GetLog()->Start());
    Start();
    EXPECT_TRUE(SendRenderCommand(m_channel, kRenderCmdQuit));
    m_thread.join();
    EXPECT_FALSE(SendRenderCommand(m_channel, kRenderCmdPresent));
    EXPECT_NE(LogText().find("[SwapChain] Render thread has ended, command 3 not run."), std::string::npos);
    EXPECT_FALSE(SendRenderCommand(m_channel, kRenderCmdQuit));
}

TEST_F(RenderThreadTest, ThreadThatLostItsCommandEventFailsTheWaitingSender)
{
    ASSERT_TRUE(CreateServices());
    ASSERT_TRUE(GetLog()->Start());
    Start();
    m_evCommand.Abandon(); // the render thread's wait fails and it ends
    m_thread.join();
    EXPECT_NE(LogText().find("[Render] Internal Render Thread wait failed."), std::string::npos);
    EXPECT_FALSE(SendRenderCommand(m_channel, kRenderCmdCreateSwapChain));
    EXPECT_TRUE(m_ran.empty());
}

TEST_F(RenderThreadTest, SenderAlreadyWaitingWhenTheThreadDiesIsReleased)
{
    ASSERT_TRUE(CreateServices());
    ASSERT_TRUE(GetLog()->Start());
    // No loop runs: the sender waits for a reply until the "thread" is declared gone.
    m_fRunning = true;
    std::thread sender([&] { EXPECT_FALSE(SendRenderCommand(m_channel, kRenderCmdPresent)); });
    ASSERT_TRUE(m_evCommand.Wait(10000)); // the command was handed over
    m_evReply.Abandon();
    sender.join();
    EXPECT_NE(LogText().find("[SwapChain] Wait for SwapChain command failed!"), std::string::npos);
}

TEST(QvEvent, AutoResetReleasesOneWaitAndAbandonedEventsNeverBlock)
{
    QvEvent ev(false);
    EXPECT_FALSE(ev.FTry());
    ev.Set();
    EXPECT_TRUE(ev.FTry());
    EXPECT_FALSE(ev.FTry());

    QvEvent manual(true);
    manual.Set();
    EXPECT_TRUE(manual.FTry());
    EXPECT_TRUE(manual.Wait(0));
    manual.Reset();
    EXPECT_FALSE(manual.FTry());

    // A signal given before the setter left is still taken; then every wait fails at once.
    ev.Set();
    ev.Abandon();
    EXPECT_TRUE(ev.Wait());
    EXPECT_FALSE(ev.Wait());
    EXPECT_TRUE(ev.WaitAbandoned(0));
    EXPECT_FALSE(manual.WaitAbandoned(0));
}

} // namespace
