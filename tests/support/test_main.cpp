#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <xmmintrin.h>

namespace qmtest {
void SetTempHome(const std::string &home);
}

namespace {

constexpr size_t kcchTestNameMax = 120; // a test's name as ctest lists it

// False, with the names said, when a test of the program has a name too long to read in a
// listing (a parameterised test needs a name generator that says what its case is).
bool FTestNamesReadable()
{
    bool fReadable = true;
    const testing::UnitTest &unit = *testing::UnitTest::GetInstance();
    for (int iSuite = 0; iSuite < unit.total_test_suite_count(); ++iSuite) {
        const testing::TestSuite &suite = *unit.GetTestSuite(iSuite);
        for (int iTest = 0; iTest < suite.total_test_count(); ++iTest) {
            const testing::TestInfo &info = *suite.GetTestInfo(iTest);
            const std::string name = std::string(info.test_suite_name()) + "." + info.name();
            if (name.size() > kcchTestNameMax) {
                std::fprintf(stderr, "Test name longer than %zu characters: %s\n", kcchTestNameMax,
                             name.c_str());
                fReadable = false;
            }
        }
    }
    return fReadable;
}

} // namespace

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
    int rc = FTestNamesReadable() ? RUN_ALL_TESTS() : 1;

    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return rc;
}
