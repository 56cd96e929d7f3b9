#include "ne/file/ramfilesys.h"
#include "tests/ne/file/installdir.h"

#include <gtest/gtest.h>

TEST(RamFileSys, PrefixIsTheArchiveRoot)
{
    (void)qmtest::InstallDir();
    CRamFileSys ramfilesys;
    ramfilesys.Init();
    EXPECT_STREQ(ramfilesys.PszPrefix(), "\\in_archive");
    EXPECT_EQ(ramfilesys.CchPrefix(), 11);
}
