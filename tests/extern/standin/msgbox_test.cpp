#include "extern/standin/msgbox/msgbox.h"

#include <gtest/gtest.h>

namespace {

using namespace msgbox;

TEST(MsgBox, UnscriptedBoxesTakeTheirDefaultButton)
{
    const struct
    {
        uint32_t type;
        int answer;
    } kaCase[] = {
        {kOk | kIconError, kIdOk},
        {kOkCancel | kIconWarning, kIdOk},
        {kOkCancel | kDefButton2, kIdCancel},
        {kYesNo, kIdYes},
        {kYesNo | kDefButton2, kIdNo},
        {kYesNoCancel | kDefButton3, kIdCancel},
        {kAbortRetryIgnore, kIdAbort},
        {kRetryCancel, kIdRetry},
        {0xF, kIdOk},
    };
    for (const auto &c : kaCase)
        EXPECT_EQ(DefaultAnswer(c.type), c.answer) << std::hex << c.type;
}

TEST(MsgBox, ScriptedAnswersAreTakenInOrderAndEveryBoxIsRecorded)
{
    Reset();
    ScriptAnswers({kIdCancel, kIdNo});
    EXPECT_EQ(Show(nullptr, u"first", u"caption", kOkCancel), kIdCancel);
    EXPECT_EQ(Show(nullptr, u"second", nullptr, kYesNo), kIdNo);
    EXPECT_EQ(Show(nullptr, nullptr, u"c", kOkCancel), kIdOk);
    const std::vector<SRecord> records = Records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].text, u"first");
    EXPECT_EQ(records[0].caption, u"caption");
    EXPECT_EQ(records[1].caption, u"");
    EXPECT_EQ(records[2].text, u"");
    EXPECT_EQ(records[2].answer, kIdOk);
    Reset();
    EXPECT_TRUE(Records().empty());
}

} // namespace
