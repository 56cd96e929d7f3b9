#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvsavefiles.h"
#include "extern/qvapp/Src/qvsaveimpl.h"
#include "extern/qvapp/Src/qvservices.h"
#include "tests/extern/qvapp/scopedhome.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace qv;

// The host's files, except that at write step N the process "dies": that step fails (a write
// puts down half its bytes first) and so does every later change, as if nothing ran after it.
class KillingFiles final : public IQvSaveFileSystem
{
public:
    explicit KillingFiles(int stepKill) : m_stepKill(stepKill) {}

    int Stat(const std::string &path, SQvFileStat *pstat) override { return Sys()->Stat(path, pstat); }
    int OpenForRead(const std::string &path, int *pfd) override { return Sys()->OpenForRead(path, pfd); }
    int Read(int fd, void *pv, uint64_t cb, uint64_t *pcbRead) override
    {
        return Sys()->Read(fd, pv, cb, pcbRead);
    }
    int Size(int fd, int64_t *pcb) override { return Sys()->Size(fd, pcb); }
    int List(const std::string &folder, std::vector<SQvFolderEntry> *pentries) override
    {
        return Sys()->List(folder, pentries);
    }
    int MakeFolders(const std::string &path) override { return Sys()->MakeFolders(path); }

    int OpenForWrite(const std::string &path, int *pfd) override
    {
        return FDies() ? EIO : Sys()->OpenForWrite(path, pfd);
    }
    int Write(int fd, const void *pv, uint64_t cb, uint64_t *pcbWritten) override
    {
        if (FDies()) {
            if (m_stepDied == m_cStep)
                Sys()->Write(fd, pv, cb / 2, pcbWritten);
            return EIO;
        }
        return Sys()->Write(fd, pv, cb, pcbWritten);
    }
    int Flush(int fd) override { return FDies() ? EIO : Sys()->Flush(fd); }
    int Close(int fd) override
    {
        const bool fDies = FDies();
        Sys()->Close(fd); // the descriptor goes either way, as it would with the process
        return fDies ? EIO : 0;
    }
    int Rename(const std::string &from, const std::string &to, bool fReplace) override
    {
        return FDies() ? EIO : Sys()->Rename(from, to, fReplace);
    }
    int Remove(const std::string &path) override { return FDies() ? EIO : Sys()->Remove(path); }
    int FlushFolder(const std::string &folder) override { return FDies() ? EIO : Sys()->FlushFolder(folder); }

    bool FDied() const { return m_stepDied != 0; }

private:
    static IQvSaveFileSystem *Sys() { return PSystemSaveFiles(); }
    bool FDies()
    {
        if (m_stepDied)
            return true;
        if (++m_cStep == m_stepKill)
            m_stepDied = m_cStep;
        return m_stepDied != 0;
    }

    int m_stepKill;
    int m_cStep = 0;
    int m_stepDied = 0;
};

// The host's files, except that every read stops halfway, as on a file cut short under us.
class ShortReadFiles final : public IQvSaveFileSystem
{
public:
    int Stat(const std::string &path, SQvFileStat *pstat) override { return Sys()->Stat(path, pstat); }
    int OpenForWrite(const std::string &path, int *pfd) override { return Sys()->OpenForWrite(path, pfd); }
    int OpenForRead(const std::string &path, int *pfd) override { return Sys()->OpenForRead(path, pfd); }
    int Write(int fd, const void *pv, uint64_t cb, uint64_t *pcb) override
    {
        return Sys()->Write(fd, pv, cb, pcb);
    }
    int Read(int fd, void *pv, uint64_t cb, uint64_t *pcbRead) override
    {
        return Sys()->Read(fd, pv, cb / 2, pcbRead);
    }
    int Size(int fd, int64_t *pcb) override { return Sys()->Size(fd, pcb); }
    int Flush(int fd) override { return Sys()->Flush(fd); }
    int Close(int fd) override { return Sys()->Close(fd); }
    int Rename(const std::string &from, const std::string &to, bool f) override
    {
        return Sys()->Rename(from, to, f);
    }
    int Remove(const std::string &path) override { return Sys()->Remove(path); }
    int FlushFolder(const std::string &folder) override { return Sys()->FlushFolder(folder); }
    int MakeFolders(const std::string &path) override { return Sys()->MakeFolders(path); }
    int List(const std::string &folder, std::vector<SQvFolderEntry> *p) override
    {
        return Sys()->List(folder, p);
    }

private:
    static IQvSaveFileSystem *Sys() { return PSystemSaveFiles(); }
};

class SaveTest : public testing::Test
{
protected:
    SaveTest() : m_home("save"), m_base(m_home.Dir() + "/base") {}

    std::unique_ptr<QvSaveImpl> NewService(IQvSaveFileSystem *pfiles = PSystemSaveFiles())
    {
        auto psave = std::make_unique<QvSaveImpl>(pfiles);
        EXPECT_TRUE(psave->InitIn(m_base, nullptr));
        return psave;
    }
    // The whole file through a fresh service with the host's files; "<missing>" when absent.
    std::string Read(const char *pszName)
    {
        std::unique_ptr<QvSaveImpl> psave = NewService();
        std::vector<char> buffer(1 << 16);
        uint64_t cb = 0;
        const uint32_t result = psave->ReadFile(pszName, buffer.data(), buffer.size(), &cb);
        if (result == kSaveNotFound)
            return "<missing>";
        EXPECT_EQ(result, kSaveDone) << pszName;
        return std::string(buffer.data(), cb);
    }
    void Write(const char *pszName, const std::string &text)
    {
        ASSERT_EQ(NewService()->WriteFile(pszName, text.data(), text.size()), kSaveDone);
    }
    std::string Folder() const { return m_base + "/Saves/"; }

    qmtest::ScopedHome m_home;
    std::string m_base;
};

const std::string kOld(5000, 'o');
const std::string kNew(7000, 'n');

TEST_F(SaveTest, WithoutSteamTheFolderIsSharedAndAWriteLeavesNoHelperFiles)
{
    std::unique_ptr<QvSaveImpl> psave = NewService();
    EXPECT_EQ(psave->GetSaveFolder(), Folder());
    Write("slot0", kOld);
    Write("slot0", kNew);
    EXPECT_EQ(Read("slot0"), kNew);
    EXPECT_FALSE(std::filesystem::exists(Folder() + "slot0.part"));
    EXPECT_FALSE(std::filesystem::exists(Folder() + "slot0.old"));
}

TEST_F(SaveTest, KillAtEveryWriteStepLeavesTheWholeOldOrTheWholeNewSave)
{
    bool fCompleted = false;
    for (int step = 1; !fCompleted && step < 64; ++step) {
        std::filesystem::remove_all(Folder());
        Write("slot", kOld);
        KillingFiles files(step);
        std::unique_ptr<QvSaveImpl> psave = NewService(&files);
        const uint32_t result = psave->WriteFile("slot", kNew.data(), kNew.size());
        fCompleted = !files.FDied();
        const std::string text = Read("slot");
        EXPECT_TRUE(text == kOld || text == kNew)
            << "killed at step " << step << ": " << text.size() << " bytes";
        if (fCompleted) {
            EXPECT_EQ(result, kSaveDone);
            EXPECT_EQ(text, kNew);
            EXPECT_GE(step, 6); // create, write, flush, close, two renames at least
        }
    }
    EXPECT_TRUE(fCompleted);
}

TEST_F(SaveTest, KillAtEveryBackupStepKeepsTheSaveAndOnlyWholeCopies)
{
    const std::vector<std::string> versions = {"save-A", "copy-1", "copy-2", "copy-3"};
    bool fCompleted = false;
    for (int step = 1; !fCompleted && step < 64; ++step) {
        std::filesystem::remove_all(Folder());
        Write("slot", versions[0]);
        for (int i = 1; i <= 3; ++i)
            Write(("slot.backup" + std::to_string(i)).c_str(), versions[size_t(i)]);
        KillingFiles files(step);
        const uint32_t result = NewService(&files)->CreateBackups("slot", nullptr, 3);
        fCompleted = !files.FDied();
        EXPECT_EQ(Read("slot"), versions[0]) << "killed at step " << step;
        for (int i = 1; i <= 3; ++i) {
            const std::string text = Read(("slot.backup" + std::to_string(i)).c_str());
            EXPECT_TRUE(text == "<missing>" ||
                        std::find(versions.begin(), versions.end(), text) != versions.end())
                << "killed at step " << step << ", copy " << i << ": " << text;
        }
        if (fCompleted) {
            EXPECT_EQ(result, kSaveDone);
            EXPECT_EQ(Read("slot.backup1"), "save-A");
            EXPECT_EQ(Read("slot.backup2"), "copy-1");
            EXPECT_EQ(Read("slot.backup3"), "copy-2");
        }
    }
    EXPECT_TRUE(fCompleted);
}

TEST_F(SaveTest, TwoWritersOfOneNameNeverMixTheirFiles)
{
    std::unique_ptr<QvSaveImpl> psave = NewService();
    const auto writer = [&psave](const std::string &text) {
        for (int i = 0; i < 40; ++i)
            EXPECT_EQ(psave->WriteFile("slot", text.data(), text.size()), kSaveDone);
    };
    std::thread first(writer, kOld);
    std::thread second(writer, kNew);
    first.join();
    second.join();
    const std::string text = Read("slot");
    EXPECT_TRUE(text == kOld || text == kNew) << text.size();
    EXPECT_FALSE(std::filesystem::exists(Folder() + "slot.part"));
}

TEST_F(SaveTest, MissingSaveWithOldVersionBesideItIsRecoveredOnReadAndLogged)
{
    ASSERT_TRUE(CreateServices());
    ASSERT_TRUE(GetLog()->Open());
    std::filesystem::create_directories(Folder());
    qmtest::WriteFile(Folder() + "slot.old", kOld);
    EXPECT_EQ(Read("slot"), kOld);
    EXPECT_FALSE(std::filesystem::exists(Folder() + "slot.old"));
    EXPECT_NE(
        std::string(GetLog()->ReadTail()).find("[QvSave] Recovered save file from its previous version: "),
        std::string::npos);
    // A removed save stays removed: its old version goes with it.
    qmtest::WriteFile(Folder() + "slot.old", kOld);
    EXPECT_EQ(NewService()->RemoveFile("slot"), kSaveDone);
    EXPECT_EQ(Read("slot"), "<missing>");
    DestroyServices();
}

TEST_F(SaveTest, BackupNamesFollowTheCount)
{
    const struct
    {
        int count;
        int index;
        const char *pszName;
    } kaCase[] = {
        {3, 0, "s.backup1"},   {3, 2, "s.backup3"},          {10, 0, "s.backup01"},
        {10, 9, "s.backup10"}, {0, 0, "s.backup0000000001"}, {0, 1, "s.backup0000000002"},
    };
    for (const auto &c : kaCase)
        EXPECT_EQ(DefaultBackupName("s", c.index, c.count), c.pszName) << c.count << "/" << c.index;
}

TEST_F(SaveTest, BackupsRotateKeepingTheCountAndNeverDropWithoutALimit)
{
    std::unique_ptr<QvSaveImpl> psave = NewService();
    for (int i = 1; i <= 4; ++i) {
        Write("slot", "v" + std::to_string(i));
        ASSERT_EQ(psave->CreateBackups("slot", nullptr, 3), kSaveDone);
    }
    EXPECT_EQ(Read("slot.backup1"), "v4");
    EXPECT_EQ(Read("slot.backup2"), "v3");
    EXPECT_EQ(Read("slot.backup3"), "v2");
    EXPECT_EQ(Read("slot.backup4"), "<missing>");

    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(psave->CreateBackups("slot", nullptr, 0), kSaveDone);
    EXPECT_EQ(Read("slot.backup0000000003"), "v4");
    for (int i = 1; i <= 11; ++i)
        ASSERT_EQ(psave->CreateBackups("slot", nullptr, 10), kSaveDone);
    EXPECT_EQ(Read("slot.backup10"), "v4");
    EXPECT_EQ(Read("slot.backup11"), "<missing>");

    EXPECT_EQ(psave->CreateBackups("slot", nullptr, -1), kSaveBadArgument);
    std::filesystem::create_directories(Folder() + "other.backup1");
    Write("other", "x");
    EXPECT_EQ(psave->CreateBackups("other", nullptr, 3), kSaveFailed);
}

TEST_F(SaveTest, BadNamesDamagedAndShortFilesGiveClearResults)
{
    std::unique_ptr<QvSaveImpl> psave = NewService();
    char buffer[16];
    uint64_t cb = 0;
    for (const char *pszName : {"", "../escape", "..", "a/b", "a\\b", "/root"}) {
        EXPECT_EQ(psave->WriteFile(pszName, "x", 1), kSaveBadArgument) << pszName;
        EXPECT_EQ(psave->ReadFile(pszName, buffer, sizeof(buffer), &cb), kSaveBadArgument) << pszName;
        EXPECT_EQ(psave->RemoveFile(pszName), kSaveBadArgument) << pszName;
        EXPECT_EQ(psave->CreateBackups(pszName, nullptr, 3), kSaveBadArgument) << pszName;
    }
    EXPECT_EQ(psave->WriteFile("slot", "x", 0), kSaveBadArgument);
    EXPECT_EQ(psave->ReadFile("missing", buffer, sizeof(buffer), &cb), kSaveNotFound);
    Write("big", std::string(sizeof(buffer) + 1, 'b'));
    EXPECT_EQ(psave->ReadFile("big", buffer, sizeof(buffer), &cb), kSaveFailed);
    std::filesystem::create_directories(Folder() + "dir");
    EXPECT_EQ(psave->ReadFile("dir", buffer, sizeof(buffer), &cb), kSaveReadError);
    EXPECT_FALSE(psave->FileExists("dir"));
    EXPECT_EQ(psave->RemoveFile("missing"), kSaveFailed);

    ShortReadFiles shortReads;
    std::unique_ptr<QvSaveImpl> pshort = NewService(&shortReads);
    Write("cut", "0123456789");
    EXPECT_EQ(pshort->ReadFile("cut", buffer, sizeof(buffer), &cb), kSaveReadError);
    // A backup made from a save that cannot be read whole is refused, not half written.
    EXPECT_EQ(pshort->CreateBackups("cut", nullptr, 3), kSaveFailed);
    EXPECT_FALSE(std::filesystem::exists(Folder() + "cut.backup1"));

    Write("a", "1");
    const std::vector<SaveFileInfo> found =
        psave->FindSaveFiles([](const char *psz) { return psz[0] == 'a'; });
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, "a");
    EXPECT_GT(found[0].modified, 0u);
}

TEST_F(SaveTest, DisallowingStopsNewChangesButLetsOpenBatchesNest)
{
    std::unique_ptr<QvSaveImpl> psave = NewService();
    EXPECT_TRUE(psave->FIsAllowed());
    ASSERT_TRUE(psave->BeginBatch());
    psave->SetAllowed(false);
    EXPECT_TRUE(psave->FIsBusy());
    EXPECT_EQ(psave->WriteFile("slot", "x", 1), kSaveDone);
    psave->EndBatch();
    EXPECT_FALSE(psave->FIsBusy());
    EXPECT_EQ(psave->WriteFile("slot", "y", 1), kSaveNotAllowed);
    EXPECT_EQ(psave->RemoveFile("slot"), kSaveNotAllowed);
    EXPECT_EQ(psave->CreateBackups("slot", nullptr, 3), kSaveNotAllowed);
    EXPECT_EQ(Read("slot"), "x");

    QvSaveImpl inactive(PSystemSaveFiles());
    EXPECT_EQ(inactive.WriteFile("slot", "x", 1), kSaveNotActive);
    EXPECT_EQ(inactive.ReadFile("slot", nullptr, 0, nullptr), kSaveNotActive);
    EXPECT_TRUE(inactive.FindSaveFiles(nullptr).empty());
}

} // namespace
