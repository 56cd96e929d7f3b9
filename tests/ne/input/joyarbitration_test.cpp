#include "ne/input/joyarbitration.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// With the default layout and orientation (no keyboard, no Steam Input).
constexpr int32_t kBtnkJump = 4;
constexpr int32_t kBtnkAttack = 106; // "TbOverlayLShift"
constexpr int32_t kFbtnJump = 6;
constexpr int32_t kFbtnAttack = 117; // in the second word

SJoyArbitration JoyOf(int32_t joypri, int32_t nSeq, std::vector<int32_t> abtnkCapture,
                      std::vector<int32_t> abtnkPeek)
{
    SJoyArbitration joy = {};
    joy.joypri = joypri;
    joy.nSeq = nSeq;
    joy.setCapture.req = BtnkMaskFromList(abtnkCapture.data(), int(abtnkCapture.size()), nullptr, 0);
    joy.setPeek.req = BtnkMaskFromList(abtnkPeek.data(), int(abtnkPeek.size()), nullptr, 0);
    return joy;
}

} // namespace

TEST(JoyArbitration, HigherPriorityCaptureWinsAndPeeksSeeOnlyWhatIsFree)
{
    SJoyArbitration joyLow = JoyOf(2, 0, {kBtnkJump}, {});
    SJoyArbitration joyHigh = JoyOf(22, 1, {kBtnkJump}, {});
    SJoyArbitration joyPeekAbove = JoyOf(30, 2, {}, {kBtnkJump, kBtnkAttack});
    SJoyArbitration joyPeekBelow = JoyOf(1, 3, {}, {kBtnkJump, kBtnkAttack});
    CJoySlotList list;
    for (SJoyArbitration *pjoy : {&joyLow, &joyPeekBelow, &joyHigh, &joyPeekAbove})
        ASSERT_TRUE(list.FInsert(pjoy));
    list.Arbitrate();

    EXPECT_TRUE(joyHigh.setCapture.FHasFbtnGrant(kFbtnJump));
    EXPECT_FALSE(joyLow.setCapture.FHasFbtnGrant(kFbtnJump));
    EXPECT_TRUE(joyPeekAbove.setPeek.FHasFbtnGrant(kFbtnJump));
    EXPECT_FALSE(joyPeekBelow.setPeek.FHasFbtnGrant(kFbtnJump));
    EXPECT_TRUE(joyPeekBelow.setPeek.FHasFbtnGrant(kFbtnAttack));

    // Once the winner leaves, the lower one gets Jump.
    list.Remove(&joyHigh);
    list.Remove(&joyHigh); // not listed any more: no change
    EXPECT_EQ(list.Count(), 3);
    list.Arbitrate();
    EXPECT_TRUE(joyLow.setCapture.FHasFbtnGrant(kFbtnJump));
}

TEST(JoyArbitration, EqualPrioritiesPutTheNewestFirst)
{
    SJoyArbitration joyOld = JoyOf(3, 10, {kBtnkJump}, {});
    SJoyArbitration joyNew = JoyOf(3, 11, {kBtnkJump}, {});
    SJoyArbitration joyTop = JoyOf(4, 0, {}, {});
    CJoySlotList list;
    list.FInsert(&joyOld);
    list.FInsert(&joyTop);
    list.FInsert(&joyNew);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.PJoy(0), &joyTop);
    EXPECT_EQ(list.PJoy(1), &joyNew);
    EXPECT_EQ(list.PJoy(2), &joyOld);
    list.Arbitrate();
    EXPECT_TRUE(joyNew.setCapture.FHasFbtnGrant(kFbtnJump));
    EXPECT_FALSE(joyOld.setCapture.FHasFbtnGrant(kFbtnJump));
}

TEST(JoyArbitration, SixtyFifthObjectIsRefused)
{
    std::vector<SJoyArbitration> ajoy(kcJoyPerSlot + 1);
    CJoySlotList list;
    for (int i = 0; i < kcJoyPerSlot; ++i) {
        ajoy[i].nSeq = i;
        ASSERT_TRUE(list.FInsert(&ajoy[i]));
    }
    EXPECT_FALSE(list.FInsert(&ajoy[kcJoyPerSlot]));
    EXPECT_EQ(list.Count(), kcJoyPerSlot);
}

TEST(JoyArbitration, KindsOutsideTheTableAndControlsAreHandled)
{
    const int32_t abtnk[] = {-1, kcBtnk, 1000, -7, kBtnkJump};
    const int32_t aabscapk[] = {-1, 2, 11};
    const SJoyRequest req = BtnkMaskFromList(abtnk, 5, aabscapk, 3);
    EXPECT_TRUE(req.FHasBtnk(kBtnkJump));
    EXPECT_FALSE(req.FHasBtnk(kcBtnk));
    EXPECT_FALSE(req.FHasBtnk(-1));
    EXPECT_EQ(req.agrfBtnk[0], uint64_t{1} << kBtnkJump);
    EXPECT_EQ(req.agrfBtnk[1] | req.agrfBtnk[2], 0u);
    EXPECT_EQ(req.grfAbscapk, uint64_t{1} << 2);

    // The capture of a control hides it from a peek below.
    SJoyArbitration joyCapture = {};
    joyCapture.joypri = 5;
    joyCapture.setCapture.req.grfAbscapk = uint64_t{1} << 2;
    SJoyArbitration joyPeek = {};
    joyPeek.setPeek.req.grfAbscapk = (uint64_t{1} << 2) | (uint64_t{1} << 3);
    CJoySlotList list;
    list.FInsert(&joyCapture);
    list.FInsert(&joyPeek);
    list.Arbitrate();
    // "MenuMoveStick" reads the left stick, "MenuAltStick" the right one.
    EXPECT_EQ(joyCapture.setCapture.grfCapkGranted, 1u << CAPK_LeftStick);
    EXPECT_EQ(joyPeek.setPeek.grfCapkGranted, 1u << CAPK_RightStick);
}
