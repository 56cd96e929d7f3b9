#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/temphome.h"

TEST(TestSupport, HomeIsATemporaryFolder)
{
    const char *home = std::getenv("QUILLMARCH_HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(qmtest::TempHome(), home);
}
