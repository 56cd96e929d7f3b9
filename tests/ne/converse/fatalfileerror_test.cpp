#include "ne/converse/fatalfileerror.h"
#include "ne/file/fafatal.h"

#include <gtest/gtest.h>

TEST(FatalFileErrorDeathTest, RecordedFatalCodeEndsTheProcessWithOne)
{
    ExitOnFatalFileError(); // nothing recorded: the frame goes on
    RecordFaError(0x80020001);
    ExitOnFatalFileError();
    EXPECT_EXIT(
        {
            RecordFaError(khrFaFatal);
            ExitOnFatalFileError();
        },
        testing::ExitedWithCode(1), "");
}
