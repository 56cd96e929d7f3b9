#include "ne/script/splicetype.h"
#include "ne/symbols/memberfn.h"
#include "ne/world/memberaccess.h"

#include <gtest/gtest.h>

namespace {

int s_cCalls = 0;

void *Count(void *, void *, int32_t)
{
    ++s_cCalls;
    return nullptr;
}

TEST(MemberAccess, KindsNoAccessorTradesCallNothing)
{
    const SMemberFn mfn = {&Count, 0};
    const struct
    {
        vark vk;
        bool fRead;
        bool fWrite;
    } acase[] = {
        {kVarkInt, true, true},      {kVarkVector, true, true},  {kVarkList, true, true},
        {kVarkString, true, true},   {kVarkVariant, false, true}, {kVarkNull, false, false},
        {kVarkMethod, false, false}, {kVarkOft, false, false},    {kVarkProc, false, false},
        {kVarkNone, false, true},
    };
    for (const auto &c : acase) {
        alignas(16) uint8_t abValue[64] = {};
        s_cCalls = 0;
        EXPECT_EQ(ReadMemberByVark(this, mfn, c.vk, abValue), c.fRead) << int(c.vk);
        EXPECT_EQ(s_cCalls, c.fRead ? 1 : 0) << int(c.vk);
        s_cCalls = 0;
        EXPECT_EQ(WriteMemberByVark(this, mfn, c.vk, abValue), c.fWrite) << int(c.vk);
        EXPECT_EQ(s_cCalls, c.fWrite ? 1 : 0) << int(c.vk);
    }
}

} // namespace
