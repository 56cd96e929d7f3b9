#include "ne/converse/conversationdata.h"
#include "ne/reflect/classrec.h"
#include "ne/reflect/loadhooks.h"
#include "tests/support/loadhook.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace {

struct STemplate : SConversationData
{
    explicit STemplate(uint64_t id)
    {
        m_cid = kcidConversationData;
        m_nameid = id;
    }
};

// The table is searched by id as a signed value: ids with the top bit set sort first and are
// still found; a second template of a loaded id is not entered, and unloading it leaves the
// first in place; unloading runs the definition's own reset after leaving the table.
TEST(ConversationTemplates, TableKeepsOneTemplatePerIdSortedBySignedId)
{
    STemplate a(0x940c14272241f0c4), b(5), c(0x8000000000000001), d(5);
    const int cBefore = CConversationTemplate();
    for (STemplate *p : {&a, &b, &c, &d})
        RunHook(p, kslotActivate);
    EXPECT_EQ(CConversationTemplate(), cBefore + 3);
    EXPECT_EQ(PConversationTemplate(a.Id()), &a);
    EXPECT_EQ(PConversationTemplate(c.Id()), &c);
    EXPECT_EQ(PConversationTemplate(5), &b);
    EXPECT_EQ(PConversationTemplate(6), nullptr);

    d.m_iSlot = 3;
    RunHook(&d, kslotDeactivate);
    EXPECT_EQ(PConversationTemplate(5), &b);
    EXPECT_EQ(d.m_iSlot, -1);

    for (STemplate *p : {&a, &b, &c})
        RunHook(p, kslotDeactivate);
    EXPECT_EQ(CConversationTemplate(), cBefore);
    EXPECT_EQ(PConversationTemplate(5), nullptr);
}

} // namespace
