#include "extern/qvapp/Src/qvappimpl.h"
#include "extern/qvapp/Src/qvd3d.h"
#include "extern/qvapp/Src/qvsettings.h"
#include "extern/standin/registry/registry.h"
#include "tests/extern/qvapp/appfixture.h"

#include <gtest/gtest.h>

namespace {

using namespace qv;

constexpr char kszGraphicsKey[] = "Software\\Corvello\\Quillmarch EMBERFOLD\\Graphics";

class AppStartupTest : public qmtest::AppTest
{
protected:
    // The service table as WinMain leaves it before the engine starts.
    IQvApp *Start()
    {
        EXPECT_TRUE(CreateServices());
        IQvApp *papp = GetApp();
        papp->SetStartupConfig(StartupConfig());
        papp->ReadVersionInfo(nullptr);
        return papp;
    }

    bool PreInit(const char *pszCommandLine = "-nolauncher")
    {
        const SQvStartupConfig config = StartupConfig(pszCommandLine);
        return PreInitApp(&config, &m_engine);
    }

    // Two monitors side by side; the adapters drive one each.
    static void TwoMonitors(uint32_t levelFirst, uint32_t levelSecond)
    {
        disp::SMonitorDesc first = disp::DefaultMonitor();
        first.name = "\\\\.\\DISPLAY1";
        disp::SMonitorDesc second = first;
        second.name = "\\\\.\\DISPLAY2";
        second.left = first.modes[first.iModeCurrent].width;
        disp::SetMonitors({first, second});
        d3d12::SAdapterDesc a = d3d12::DefaultAdapterDesc();
        a.description = u"First";
        a.maxFeatureLevel = levelFirst;
        a.outputs = {first.name};
        d3d12::SAdapterDesc b = a;
        b.description = u"Second";
        b.maxFeatureLevel = levelSecond;
        b.outputs = {second.name};
        d3d12::ConfigureAdapters({a, b});
    }

    static std::u16string AdapterOfDevice()
    {
        d3d12::CDevice *pdevice = GetD3D()->PD3D12Device();
        return pdevice ? pdevice->PAdapter()->Desc().description : u"";
    }

    static void StoreDword(const char *pszName, uint32_t value)
    {
        reg::HKey hk = nullptr;
        ASSERT_EQ(reg::CreateKey(reg::CurrentUser(), kszGraphicsKey, &hk), reg::kOk);
        EXPECT_EQ(reg::SetValue(hk, pszName, reg::kTypeDword, &value, sizeof(value)), reg::kOk);
        reg::CloseKey(hk);
    }
};

TEST_F(AppStartupTest, PreInitCreatesTheDeviceAndWritesTheStartupBlock)
{
    IQvApp *papp = Start();
    ASSERT_TRUE(PreInit());
    EXPECT_TRUE(papp->FD3D12Supported());
    EXPECT_TRUE(GetD3D()->FIsD3D12());
    const std::string log = LogText();
    const std::string runId = std::string("[Startup] Run ID: ") + papp->PszRunId() + "\n";
    for (const std::string &line :
         {std::string("[Startup] Quillmarch\n"), std::string("[Startup] Build: v0.1.0000.0000\n"),
          std::string("[Startup] Distribution platform: Steam\n"), runId, std::string("[QvApp] PreInit\n"),
          std::string("[QvApp] PreInit successful.\n")})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
    EXPECT_LT(log.find("[QvApp] PreInit\n"), log.find("[QvApp] PreInit successful.\n"));
    // The headless adapter is found among the machine's display devices: no driver warning.
    EXPECT_NE(log.find("[QvApp] \t\tHalvane Headless Adapter (active)\n"), std::string::npos) << log;
    EXPECT_TRUE(msgbox::Records().empty());
}

TEST_F(AppStartupTest, WithoutDirect3D12TheStartFailsWithItsMessage)
{
    d3d12::SetRuntimePresent(false);
    Start();
    EXPECT_FALSE(PreInit());
    const std::vector<msgbox::SRecord> boxes = msgbox::Records();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.back().text, u"?Launcher_D3D12NotInstalled_Message Halvane Headless Adapter");
    EXPECT_EQ(boxes.back().type, msgbox::kIconError);
    EXPECT_EQ(boxes.back().caption, u"Quillmarch");
    EXPECT_NE(LogText().find("[QvApp] D3D12 not supported\n"), std::string::npos);
    EXPECT_EQ(GetD3D()->PD3D12Device(), nullptr);
}

TEST_F(AppStartupTest, AnotherMonitorsAdapterIsTakenWhenTheConfiguredOneLacksDirect3D12)
{
    TwoMonitors(0, d3d12::kFeatureLevel12_0);
    Start();
    ASSERT_TRUE(PreInit());
    EXPECT_EQ(AdapterOfDevice(), u"Second");
}

TEST_F(AppStartupTest, StoredMonitorBeyondTheListSelectsTheLastMonitor)
{
    TwoMonitors(d3d12::kFeatureLevel12_0, d3d12::kFeatureLevel12_0);
    StoreDword("Monitor", 7);
    Start();
    ASSERT_TRUE(PreInit());
    EXPECT_EQ(AdapterOfDevice(), u"Second");
}

TEST_F(AppStartupTest, CancelOnTheMissingDriverMessageEndsTheStart)
{
    // A software adapter is no display controller of the machine: no driver is found.
    d3d12::SAdapterDesc soft = d3d12::DefaultAdapterDesc();
    soft.fSoftware = true;
    d3d12::ConfigureAdapters({soft});
    Start();
    msgbox::ScriptAnswers({msgbox::kIdCancel});
    EXPECT_FALSE(PreInit());
    EXPECT_NE(LogText().find("[QvApp] User cancelled launch on driver popup\n"), std::string::npos);
    EXPECT_EQ(GetD3D()->PD3D12Device(), nullptr);
}

TEST_F(AppStartupTest, AWorkingSetSizeIsLoggedUnsigned)
{
    StoreDword("ProcessWorkingSetSize", 4294967295u);
    reg::HKey hk = nullptr;
    ASSERT_EQ(reg::OpenKey(reg::CurrentUser(), "Software\\Corvello\\Quillmarch EMBERFOLD", &hk), reg::kOk);
    const uint32_t fFirstRun = 0; // a first run would start from the defaults
    reg::SetValue(hk, "FirstRun", reg::kTypeDword, &fFirstRun, sizeof(fFirstRun));
    reg::CloseKey(hk);
    IQvApp *papp = Start();
    ASSERT_TRUE(PreInit());
    const bool fInit = papp->Init();
    const std::string log = LogText();
    DestroyServices(); // the log lets go of standard output
    EXPECT_TRUE(fInit);
    EXPECT_NE(log.find("[QvApp] SetProcessWorkingSetSize failed with size 4294967295 MB\n"),
              std::string::npos)
        << log;
}

TEST_F(AppStartupTest, StoredSettingsAreReadBackUnlessReset)
{
    {
        IQvApp *papp = Start();
        ASSERT_TRUE(PreInit());
        ASSERT_TRUE(papp->Init());
        EXPECT_EQ(m_engine.cConfigApplied, 1);
        DestroyServices();
    }
    StoreDword("Sharpness", 250); // floats are kept times 1000
    reg::HKey hk = nullptr;
    ASSERT_EQ(reg::OpenKey(reg::CurrentUser(), "Software\\Corvello\\Quillmarch EMBERFOLD", &hk), reg::kOk);
    const uint32_t fFirstRun = 0;
    reg::SetValue(hk, "FirstRun", reg::kTypeDword, &fFirstRun, sizeof(fFirstRun));
    reg::CloseKey(hk);
    {
        IQvApp *papp = Start();
        ASSERT_TRUE(PreInit());
        ASSERT_TRUE(papp->Init());
        EXPECT_FLOAT_EQ(papp->PGraphicsConfig()->Sharpness, 0.25f);
        DestroyServices();
    }
    {
        IQvApp *papp = Start();
        ASSERT_TRUE(PreInit("-nolauncher -resetSettings"));
        ASSERT_TRUE(papp->Init());
        EXPECT_FLOAT_EQ(papp->PGraphicsConfig()->Sharpness, 1.0f);
        float sharpness = 0.0f;
        EXPECT_TRUE(GetSettings()->GetFloat("Sharpness", kSectionGraphics, &sharpness));
        EXPECT_FLOAT_EQ(sharpness, 1.0f);
    }
}

} // namespace
