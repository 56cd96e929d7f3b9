#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace qmtest {
void SetTempHome(const std::string &home);
}

// Every test program writes under its own temporary QUILLMARCH_HOME and runs
// with flush-to-zero and denormals-are-zero on, as the engine's threads do.
int main(int argc, char **argv)
{
    _mm_setcsr(_mm_getcsr() | 0x8040);

    std::string templ = (std::filesystem::temp_directory_path() / "qmtest-XXXXXX").string();
    const char *home = mkdtemp(templ.data());
    if (!home)
        return 2;
    setenv("QUILLMARCH_HOME", home, 1);
    qmtest::SetTempHome(home);

    testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();

    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return rc;
}
