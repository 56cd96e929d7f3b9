#include "ne/file/fafatal.h"

#include <gtest/gtest.h>

TEST(FaFatal, FatalCodeIsKept)
{
    RecordFaError(0x80020001);
    EXPECT_EQ(HrFaError(), 0x80020001u);
    RecordFaError(khrFaFatal);
    RecordFaError(0x80020001);
    RecordFaError(0);
    EXPECT_EQ(HrFaError(), khrFaFatal);
}
