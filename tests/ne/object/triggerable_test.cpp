#include "ne/object/triggerable.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_alog;

class CRecordingTriggerable final : public CTriggerable
{
public:
    explicit CRecordingTriggerable(const char *pszName, bool fBusy = false)
        : m_pszName(pszName), m_fBusy(fBusy)
    {
    }
    void Activate() override { g_alog.push_back(std::string("on ") + m_pszName); }
    bool FIsBusy() const override
    {
        g_alog.push_back(std::string("busy? ") + m_pszName);
        return m_fBusy;
    }
    void Deactivate() override { g_alog.push_back(std::string("off ") + m_pszName); }
    const char *m_pszName;
    bool m_fBusy;
};

} // namespace

TEST(TriggerableGroup, ForwardsToMembersInOrderAndSkipsDespawnedOnes)
{
    g_alog.clear();
    CTriggerableGroup group;
    EXPECT_FALSE(group.FIsBusy()); // an empty group is never busy
    CRecordingTriggerable *pa = new CRecordingTriggerable("a");
    CRecordingTriggerable b("b", true);
    group.AddMember(pa);
    group.AddMember(nullptr);
    group.AddMember(&b);
    group.AddMember(pa);
    group.Activate();
    EXPECT_TRUE(group.FIsBusy());
    EXPECT_EQ(g_alog, (std::vector<std::string>{"on a", "on b", "on a", "busy? a", "busy? b"}));

    delete pa; // its slots become null; the array keeps its length
    g_alog.clear();
    group.Deactivate();
    EXPECT_EQ(group.m_apmember.C(), 4);
    EXPECT_EQ(g_alog, (std::vector<std::string>{"off b"}));
}
