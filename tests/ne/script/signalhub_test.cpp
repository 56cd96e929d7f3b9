#include "ne/script/signalargs.h"
#include "ne/script/signalhub.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr int32_t kSignalTest = 245;

// Records every call into a shared journal and runs an optional action on it.
class CRecordingListener : public CSignalListener
{
public:
    CRecordingListener(int id, std::vector<int> *pjournal) : m_id(id), m_pjournal(pjournal) {}

    void OnSignal(int32_t signalNumber, CSignalArgs *pargs) override
    {
        EXPECT_EQ(signalNumber, kSignalTest);
        EXPECT_NE(pargs, nullptr);
        m_pjournal->push_back(m_id);
        if (m_action)
            m_action();
    }

    int m_id;
    std::vector<int> *m_pjournal;
    std::function<void()> m_action;
};

TEST(SignalHub, ListenersRunOnceEachInSubscriptionOrder)
{
    std::vector<int> journal;
    CRecordingListener a(1, &journal), b(2, &journal);
    b.Subscribe(kSignalTest);
    a.Subscribe(kSignalTest);
    a.Subscribe(kSignalTest);
    FireSignalNoArgs(&g_signalhub, kSignalTest);
    EXPECT_EQ(journal, (std::vector<int>{2, 1}));
}

TEST(SignalHub, UnsubscribedAndDestroyedListenersAreNotCalled)
{
    std::vector<int> journal;
    CRecordingListener a(1, &journal);
    {
        CRecordingListener b(2, &journal);
        b.Subscribe(kSignalTest);
        a.Subscribe(kSignalTest);
        a.Unsubscribe(kSignalTest);
        EXPECT_FALSE(a.FIsSubscribed());
    }
    FireSignalNoArgs(&g_signalhub, kSignalTest);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(g_signalhub.m_asiglist[kSignalTest].first, nullptr);
}

TEST(SignalHub, ListenerRemovingItselfOrTheNextDoesNotBreakTheDispatch)
{
    std::vector<int> journal;
    CRecordingListener a(1, &journal), b(2, &journal), c(3, &journal), d(4, &journal);
    for (CRecordingListener *p : {&a, &b, &c, &d})
        p->Subscribe(kSignalTest);
    a.m_action = [&] { a.Unsubscribe(kSignalTest); };
    b.m_action = [&] { c.Unsubscribe(kSignalTest); };
    FireSignalNoArgs(&g_signalhub, kSignalTest);
    EXPECT_EQ(journal, (std::vector<int>{1, 2, 4}));
    journal.clear();
    FireSignalNoArgs(&g_signalhub, kSignalTest);
    EXPECT_EQ(journal, (std::vector<int>{2, 4}));
}

TEST(SignalHub, ListenerSubscribedDuringADispatchRunsFromTheNextFiring)
{
    std::vector<int> journal;
    CRecordingListener a(1, &journal), b(2, &journal);
    a.Subscribe(kSignalTest);
    a.m_action = [&] { b.Subscribe(kSignalTest); };
    FireSignalNoArgs(&g_signalhub, kSignalTest);
    EXPECT_EQ(journal, (std::vector<int>{1}));
    FireSignalNoArgs(&g_signalhub, kSignalTest);
    EXPECT_EQ(journal, (std::vector<int>{1, 1, 2}));
}

TEST(SignalHub, RemovingTheLastListenerEndsTheDispatchAtItsPredecessor)
{
    std::vector<int> journal;
    CRecordingListener a(1, &journal), b(2, &journal), c(3, &journal);
    a.Subscribe(kSignalTest);
    b.Subscribe(kSignalTest);
    a.m_action = [&] {
        b.Unsubscribe(kSignalTest);
        c.Subscribe(kSignalTest);
    };
    FireSignalNoArgs(&g_signalhub, kSignalTest);
    EXPECT_EQ(journal, (std::vector<int>{1}));
}

TEST(SignalHub, OutOfRangeNumbersAreRefused)
{
    std::vector<int> journal;
    CRecordingListener a(1, &journal);
    a.Subscribe(kcSignal);
    a.Subscribe(-1);
    EXPECT_FALSE(a.FIsSubscribed());
    FireSignalNoArgs(&g_signalhub, kcSignal);
    FireSignalNoArgs(&g_signalhub, -1);
    EXPECT_TRUE(journal.empty());
}

} // namespace
