#include "extern/qvapp/Src/qvsignedlib.h"
#include "extern/standin/modules/modules.h"
#include "tests/extern/qvapp/signfixture.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

using qvtest::CTestSigner;

int Seven()
{
    return 7;
}

class QvSignedLibrary : public testing::Test
{
protected:
    QvSignedLibrary()
    {
        modules::Reset();
        modules::SImage image;
        image.procs["Seven"] = reinterpret_cast<modules::PfnProc>(&Seven);
        m_path = qvtest::InstallLibrary("vendor.dll", image, false);
    }
    ~QvSignedLibrary() override { modules::Reset(); }

    void Sign(std::vector<CTestSigner *> signers)
    {
        std::vector<wintrust::SSignature> sigs;
        for (CTestSigner *psigner : signers)
            sigs.push_back(psigner->Sign(m_path));
        ASSERT_TRUE(wintrust::FWriteSignatureBlock(m_path, sigs));
    }

    std::string m_path;
};

TEST_F(QvSignedLibrary, PublishersPrimaryAndNestedSignatureLoadsTheLibrary)
{
    ASSERT_TRUE(CTestSigner::Publisher().FOk());
    Sign({&CTestSigner::Publisher(), &CTestSigner::Publisher()});
    EXPECT_TRUE(qv::FVerifyLibrarySignature("vendor.dll"));
    EXPECT_TRUE(qv::FCheckNestedSignaturePublisher(m_path.c_str()));
    auto hmod = static_cast<modules::HModule>(qv::LoadSignedLibrary("vendor.dll"));
    ASSERT_NE(hmod, nullptr);
    auto pfn = reinterpret_cast<int (*)()>(modules::GetProc(hmod, "Seven"));
    ASSERT_NE(pfn, nullptr);
    EXPECT_EQ(pfn(), 7);
    modules::Free(hmod);
}

// Each case leaves the library in place and refuses it for one reason.
struct SRefusal
{
    const char *pszName;
    std::vector<CTestSigner *> signers; // primary first; empty: no signature block
    bool fRemoveKey = false;
    bool fTamper = false; // the library changes after it was signed
};

class QvSignedLibraryRefusal : public QvSignedLibrary, public testing::WithParamInterface<SRefusal>
{
};

TEST_P(QvSignedLibraryRefusal, LibraryIsNotLoaded)
{
    const SRefusal &refusal = GetParam();
    if (!refusal.signers.empty())
        Sign(refusal.signers);
    if (refusal.fRemoveKey)
        std::remove((modules::ProgramFolder() + "publisher.key").c_str());
    if (refusal.fTamper) {
        ASSERT_TRUE(qvtest::FWriteFile(m_path, "other bytes", 11));
    }
    EXPECT_FALSE(qv::FVerifyLibrarySignature("vendor.dll"));
    EXPECT_EQ(qv::LoadSignedLibrary("vendor.dll"), nullptr);
    EXPECT_EQ(modules::LoadedCount(), 0);
}

CTestSigner *const kpPub = &CTestSigner::Publisher();
CTestSigner *const kpOther = &CTestSigner::Stranger();

INSTANTIATE_TEST_SUITE_P(Cases, QvSignedLibraryRefusal,
                         testing::Values(SRefusal{"Unsigned", {}}, SRefusal{"OnlyPrimarySignature", {kpPub}},
                                         SRefusal{"NestedSignerHasAnotherKey", {kpPub, kpOther}},
                                         SRefusal{"TwoNestedSignatures", {kpPub, kpPub, kpPub}},
                                         SRefusal{"PrimaryByAnotherKeyOnly", {kpOther}},
                                         SRefusal{"NoPublisherKeyFile", {kpPub, kpPub}, true},
                                         SRefusal{"BytesChangedAfterSigning", {kpPub, kpPub}, false, true}),
                         [](const testing::TestParamInfo<SRefusal> &info) {
                             return std::string(info.param.pszName);
                         });

TEST_F(QvSignedLibrary, PublisherKeyCopiedIntoAForgedNestedEntryIsRefused)
{
    wintrust::SSignature primary = CTestSigner::Publisher().Sign(m_path);
    wintrust::SSignature forged = CTestSigner::Stranger().Sign(m_path);
    forged.keyBlob = CTestSigner::Publisher().Blob();
    ASSERT_TRUE(wintrust::FWriteSignatureBlock(m_path, {primary, forged}));
    EXPECT_FALSE(qv::FCheckNestedSignaturePublisher(m_path.c_str()));
    EXPECT_EQ(qv::LoadSignedLibrary("vendor.dll"), nullptr);
}

TEST_F(QvSignedLibrary, OnlyPlainFileNamesInTheProgramFolderAreLoaded)
{
    Sign({&CTestSigner::Publisher(), &CTestSigner::Publisher()});
    for (const char *pszName :
         {"/tmp/vendor.dll", "../vendor.dll", "sub/vendor.dll", "..\\vendor.dll", "", ".."})
        EXPECT_EQ(qv::LoadSignedLibrary(pszName), nullptr) << pszName;
    EXPECT_EQ(qv::LoadSignedLibrary(nullptr), nullptr);
    EXPECT_FALSE(qv::FCheckNestedSignaturePublisher("vendor.dll"));
    EXPECT_EQ(modules::LoadedCount(), 0);
}

TEST_F(QvSignedLibrary, DamagedSignatureBlockIsRefused)
{
    Sign({&CTestSigner::Publisher(), &CTestSigner::Publisher()});
    FILE *pf = std::fopen((m_path + ".sig").c_str(), "r+b");
    ASSERT_NE(pf, nullptr);
    std::fseek(pf, 4, SEEK_SET);
    std::fputc(0xff, pf); // the signature count no longer matches the block
    std::fclose(pf);
    EXPECT_EQ(qv::LoadSignedLibrary("vendor.dll"), nullptr);
}

} // namespace
