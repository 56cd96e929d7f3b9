#include "extern/standin/registry/registry.h"
#include "tests/extern/qvapp/scopedhome.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr char kszProductKey[] = "Software\\Corvello\\Quillmarch EMBERFOLD";

uint32_t SetDword(const char *pszKey, const char *pszName, uint32_t dw)
{
    reg::HKey hk = nullptr;
    uint32_t result = reg::CreateKey(reg::CurrentUser(), pszKey, &hk);
    if (result != reg::kOk)
        return result;
    result = reg::SetValue(hk, pszName, reg::kTypeDword, &dw, sizeof(dw));
    reg::CloseKey(hk);
    return result;
}

// The value, or -1 when it cannot be read.
int64_t QueryDword(const char *pszKey, const char *pszName)
{
    reg::HKey hk = nullptr;
    if (reg::OpenKey(reg::CurrentUser(), pszKey, &hk) != reg::kOk)
        return -1;
    uint32_t dw = 0;
    uint32_t cb = sizeof(dw);
    uint32_t type = 0;
    const uint32_t result = reg::QueryValue(hk, pszName, &type, &dw, &cb);
    reg::CloseKey(hk);
    return result == reg::kOk && type == reg::kTypeDword ? int64_t(dw) : -1;
}

TEST(RegistryStandin, ValuesRoundTripAndNamesIgnoreCase)
{
    qmtest::ScopedHome home("reg-roundtrip");
    ASSERT_EQ(SetDword(kszProductKey, "FirstRun", 7), reg::kOk);
    EXPECT_EQ(QueryDword(kszProductKey, "FirstRun"), 7);
    EXPECT_EQ(QueryDword("software\\CORVELLO\\quillmarch emberfold\\", "FIRSTRUN"), 7);
    ASSERT_EQ(SetDword(kszProductKey, "firstrun", 9), reg::kOk);
    EXPECT_EQ(QueryDword(kszProductKey, "FirstRun"), 9);

    // Parents exist once a child key was created; unknown keys and values are not found.
    reg::HKey hk = nullptr;
    ASSERT_EQ(reg::OpenKey(reg::CurrentUser(), "Software\\Corvello", &hk), reg::kOk);
    reg::CloseKey(hk);
    EXPECT_EQ(reg::OpenKey(reg::CurrentUser(), "Software\\Other", &hk), reg::kNotFound);
    EXPECT_EQ(QueryDword(kszProductKey, "Missing"), -1);
}

TEST(RegistryStandin, QueryReportsSizeAndRefusesShortBuffers)
{
    qmtest::ScopedHome home("reg-size");
    reg::HKey hk = nullptr;
    ASSERT_EQ(reg::CreateKey(reg::CurrentUser(), kszProductKey, &hk), reg::kOk);
    const char szText[] = "en-GB";
    ASSERT_EQ(reg::SetValue(hk, "Language", reg::kTypeSz, szText, sizeof(szText)), reg::kOk);

    uint32_t type = 0;
    uint32_t cb = 0;
    ASSERT_EQ(reg::QueryValue(hk, "Language", &type, nullptr, &cb), reg::kOk);
    EXPECT_EQ(type, reg::kTypeSz);
    EXPECT_EQ(cb, sizeof(szText));

    char buf[4] = {};
    cb = sizeof(buf);
    EXPECT_EQ(reg::QueryValue(hk, "Language", nullptr, buf, &cb), reg::kMoreData);
    EXPECT_EQ(cb, sizeof(szText));

    char big[16] = {};
    cb = sizeof(big);
    ASSERT_EQ(reg::QueryValue(hk, "Language", nullptr, big, &cb), reg::kOk);
    EXPECT_STREQ(big, "en-GB");

    // A DWORD must be four bytes; other types are not kept here.
    EXPECT_EQ(reg::SetValue(hk, "Bad", reg::kTypeDword, szText, 2), reg::kInvalidParameter);
    EXPECT_EQ(reg::SetValue(hk, "Bad", 3, szText, 2), reg::kInvalidParameter);
    reg::CloseKey(hk);
}

TEST(RegistryStandin, ValuesSurviveARestart)
{
    qmtest::ScopedHome home("reg-restart");
    ASSERT_EQ(SetDword(kszProductKey, "Monitor", 2), reg::kOk);
    reg::HKey hk = nullptr;
    ASSERT_EQ(reg::CreateKey(reg::CurrentUser(), kszProductKey, &hk), reg::kOk);
    const char szText[] = "quote \" back\\slash\nline\ttab \x01 end";
    ASSERT_EQ(reg::SetValue(hk, "Odd \"name\"", reg::kTypeSz, szText, sizeof(szText)), reg::kOk);
    reg::CloseKey(hk);

    reg::Unload();
    EXPECT_EQ(QueryDword(kszProductKey, "Monitor"), 2);
    ASSERT_EQ(reg::OpenKey(reg::CurrentUser(), kszProductKey, &hk), reg::kOk);
    char buf[64] = {};
    uint32_t cb = sizeof(buf);
    ASSERT_EQ(reg::QueryValue(hk, "odd \"NAME\"", nullptr, buf, &cb), reg::kOk);
    reg::CloseKey(hk);
    EXPECT_EQ(cb, sizeof(szText));
    EXPECT_EQ(std::memcmp(buf, szText, sizeof(szText)), 0);
    // No temporary file is left beside the store.
    for (const auto &entry :
         std::filesystem::directory_iterator(std::filesystem::path(reg::StoreFilePath()).parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST(RegistryStandin, FailedSaveIsReportedAndChangesNothing)
{
    qmtest::ScopedHome home("reg-failsave");
    ASSERT_EQ(SetDword(kszProductKey, "VSync", 1), reg::kOk);
    // A folder in the way of the lock makes every save fail.
    std::filesystem::remove(reg::StoreFilePath() + ".lock");
    std::filesystem::create_directories(reg::StoreFilePath() + ".lock");
    EXPECT_EQ(SetDword(kszProductKey, "VSync", 0), reg::kWriteFault);
    EXPECT_EQ(QueryDword(kszProductKey, "VSync"), 1);
    EXPECT_EQ(SetDword(kszProductKey, "NewValue", 5), reg::kWriteFault);
    EXPECT_EQ(QueryDword(kszProductKey, "NewValue"), -1);
    reg::HKey hk = nullptr;
    EXPECT_EQ(reg::CreateKey(reg::CurrentUser(), "Software\\Elsewhere", &hk), reg::kWriteFault);
    EXPECT_EQ(reg::OpenKey(reg::CurrentUser(), "Software\\Elsewhere", &hk), reg::kNotFound);

    reg::Unload();
    EXPECT_EQ(QueryDword(kszProductKey, "VSync"), 1);
}

// Writes count values named prefix0, prefix1, ... as a separate process; its exit code says
// how many writes failed.
pid_t SpawnWriter(const char *pszPrefix, int cValue)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    alarm(60);
    reg::Unload();
    int cFailed = 0;
    for (int i = 0; i < cValue; ++i)
        cFailed += SetDword(kszProductKey, (pszPrefix + std::to_string(i)).c_str(), uint32_t(i)) != reg::kOk;
    _exit(std::min(cFailed, 100));
}

TEST(RegistryStandin, TwoProcessesWritingOneStoreKeepEveryValue)
{
    qmtest::ScopedHome home("reg-twoprocs");
    constexpr int kcValue = 200;
    ASSERT_EQ(SetDword(kszProductKey, "Before", 1), reg::kOk);
    const pid_t apid[] = {SpawnWriter("First", kcValue), SpawnWriter("Second", kcValue)};
    for (pid_t pid : apid) {
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    // This process sees what the others wrote without a restart, and adds to it.
    EXPECT_EQ(QueryDword(kszProductKey, "First7"), 7);
    ASSERT_EQ(SetDword(kszProductKey, "After", 2), reg::kOk);
    reg::Unload();
    for (const char *pszPrefix : {"First", "Second"})
        for (int i = 0; i < kcValue; ++i)
            EXPECT_EQ(QueryDword(kszProductKey, (pszPrefix + std::to_string(i)).c_str()), i)
                << pszPrefix << i;
    EXPECT_EQ(QueryDword(kszProductKey, "Before"), 1);
    EXPECT_EQ(QueryDword(kszProductKey, "After"), 2);
}

TEST(RegistryStandin, AStoreThatCannotBeReachedIsReportedAndLeftAlone)
{
    qmtest::ScopedHome home("reg-unreachable");
    // The config root is a file, so the store's folder cannot exist.
    const std::string configRoot = home.Dir() + "/config";
    qmtest::WriteFile(configRoot, "not a folder");
    testing::internal::CaptureStderr();
    EXPECT_EQ(QueryDword(kszProductKey, "Monitor"), -1);
    EXPECT_EQ(SetDword(kszProductKey, "Monitor", 1), reg::kWriteFault);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("registry: \"" + reg::StoreFilePath() +
                       "\" cannot be reached (Not a directory); "
                       "settings will not be saved"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("damaged"), std::string::npos) << err;
    EXPECT_EQ(qmtest::ReadFile(configRoot), "not a folder");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.Dir()), {}), 1);

    // Something that is not a file in the store's place is not waited on nor moved aside.
    reg::Unload();
    std::filesystem::remove(configRoot);
    const std::string path = reg::StoreFilePath();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(QueryDword(kszProductKey, "Monitor"), -1);
    const std::string errFifo = testing::internal::GetCapturedStderr();
    EXPECT_NE(errFifo.find("cannot be reached"), std::string::npos) << errFifo;
    EXPECT_TRUE(std::filesystem::is_fifo(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".damaged"));
}

struct SDamagedCase
{
    const char *pszName;
    const char *pszText;
};

class RegistryDamagedFile : public testing::TestWithParam<SDamagedCase>
{
};

TEST_P(RegistryDamagedFile, StartsEmptyAndKeepsTheFileAside)
{
    qmtest::ScopedHome home("reg-damaged");
    const std::string path = reg::StoreFilePath();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    qmtest::WriteFile(path, GetParam().pszText);

    testing::internal::CaptureStderr();
    EXPECT_EQ(QueryDword(kszProductKey, "Monitor"), -1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("is damaged"), std::string::npos) << err;
    EXPECT_NE(err.find(path + ".damaged"), std::string::npos) << err;
    EXPECT_EQ(qmtest::ReadFile(path + ".damaged"), GetParam().pszText);

    // The store works again from an empty tree and does not touch the kept file.
    ASSERT_EQ(SetDword(kszProductKey, "Monitor", 1), reg::kOk);
    reg::Unload();
    EXPECT_EQ(QueryDword(kszProductKey, "Monitor"), 1);
    EXPECT_EQ(qmtest::ReadFile(path + ".damaged"), GetParam().pszText);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryDamagedFile,
    testing::Values(
        SDamagedCase{"Garbage", "\x7f\x45LF\x02\x01 binary junk"}, SDamagedCase{"Empty", ""},
        SDamagedCase{"WrongHeader", "halvane-registry 9\n"},
        SDamagedCase{"ValueBeforeKey", "halvane-registry 1\ndword \"A\" 1\n"},
        SDamagedCase{"BadEscape", "halvane-registry 1\nkey \"Software\"\nsz \"A\" \"\\q\"\n"},
        SDamagedCase{"DwordOverflow", "halvane-registry 1\nkey \"Software\"\ndword \"A\" 4294967296\n"},
        SDamagedCase{"CutShort", "halvane-registry 1\nkey \"Software\"\ndword \"A\" 1"},
        SDamagedCase{"DuplicateValue", "halvane-registry 1\nkey \"S\"\ndword \"A\" 1\ndword \"a\" 2\n"}),
    [](const testing::TestParamInfo<SDamagedCase> &info) { return std::string(info.param.pszName); });

TEST(RegistryStandin, ASecondDamagedFileDoesNotReplaceTheFirst)
{
    qmtest::ScopedHome home("reg-damaged-twice");
    const std::string path = reg::StoreFilePath();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    qmtest::WriteFile(path, "first");
    testing::internal::CaptureStderr();
    QueryDword(kszProductKey, "A");
    reg::Unload();
    qmtest::WriteFile(path, "second");
    QueryDword(kszProductKey, "A");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(qmtest::ReadFile(path + ".damaged"), "first");
    EXPECT_EQ(qmtest::ReadFile(path + ".damaged-1"), "second");
}

TEST(RegistryMachine, HoldsThisMachinesFactsReadOnly)
{
    reg::ResetMachine();
    reg::HKey hk = nullptr;
    ASSERT_EQ(reg::OpenKey(reg::LocalMachine(), "SOFTWARE\\Microsoft\\Cryptography", &hk), reg::kOk);
    std::string id;
    std::ifstream("/etc/machine-id") >> id;
    char sz[128] = {};
    uint32_t cb = sizeof(sz);
    uint32_t type = 0;
    if (id.empty()) {
        EXPECT_EQ(reg::QueryValue(hk, "MachineGuid", &type, sz, &cb), reg::kNotFound);
    } else {
        ASSERT_EQ(reg::QueryValue(hk, "machineguid", &type, sz, &cb), reg::kOk);
        EXPECT_EQ(type, reg::kTypeSz);
        EXPECT_EQ(std::string(sz), id);
    }
    // Nothing the program calls changes the machine's tree.
    const uint32_t dw = 1;
    EXPECT_EQ(reg::SetValue(hk, "MachineGuid", reg::kTypeDword, &dw, sizeof(dw)), reg::kAccessDenied);
    reg::HKey hkNew = nullptr;
    EXPECT_EQ(reg::CreateKey(reg::LocalMachine(), "SOFTWARE\\Quillmarch", &hkNew), reg::kAccessDenied);
    EXPECT_EQ(hkNew, nullptr);
    EXPECT_EQ(reg::OpenKey(reg::CurrentUser(), "SOFTWARE\\Microsoft\\Cryptography", &hkNew), reg::kNotFound);
    reg::CloseKey(hk);
    // The kernel release stands as the version numbers.
    ASSERT_EQ(reg::OpenKey(reg::LocalMachine(), "software\\microsoft\\windows nt\\currentversion", &hk), reg::kOk);
    uint32_t major = 0;
    cb = sizeof(major);
    ASSERT_EQ(reg::QueryValue(hk, "CurrentMajorVersionNumber", nullptr, &major, &cb), reg::kOk);
    utsname name{};
    ASSERT_EQ(uname(&name), 0);
    EXPECT_EQ(int(major), std::atoi(name.release));
    reg::CloseKey(hk);
    // A test's change stays until the facts are filled again.
    reg::RemoveMachineKeyForTest("SOFTWARE\\Microsoft\\Windows NT");
    EXPECT_EQ(reg::OpenKey(reg::LocalMachine(), "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", &hk), reg::kNotFound);
    EXPECT_EQ(reg::OpenKey(reg::LocalMachine(), "SOFTWARE\\Microsoft\\Cryptography", &hk), reg::kOk);
    reg::CloseKey(hk);
    reg::ResetMachine();
    EXPECT_EQ(reg::OpenKey(reg::LocalMachine(), "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", &hk), reg::kOk);
    reg::CloseKey(hk);
}

} // namespace
