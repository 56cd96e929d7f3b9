#include "extern/qvapp/Src/qvffx.h"
#include "extern/qvapp/Src/qvgraphicsconfig.h"
#include "extern/qvapp/Src/qvpcoptions.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsettings.h"
#include "extern/qvapp/Src/qvupscaler.h"
#include "extern/standin/modules/modules.h"
#include "tests/extern/qvapp/appfixture.h"

#include <gtest/gtest.h>

namespace {

using namespace qv;

std::vector<std::u16string> Choices(int32_t key, const SQvGraphicsConfig &config, int32_t *pRaw = nullptr)
{
    const SQvPcOptionDef *pdef = PFindPcOptionDef(key);
    std::vector<std::u16string> choices;
    int32_t raw = -1;
    if (pdef)
        pdef->GetChoices(config, false, &choices, &raw);
    if (pRaw)
        *pRaw = raw;
    return choices;
}

int32_t Current(int32_t key, const SQvGraphicsConfig &config)
{
    return PcOptionCurrent(*PFindPcOptionDef(key), config);
}

TEST(PcOptionDefs, TablesHoldEveryOptionOnceInKeyOrder)
{
    EXPECT_EQ(g_displayOptionDefs.size(), 18u);
    EXPECT_EQ(g_graphicsOptionDefs.size(), 25u);
    // Super-sampling lives in the display map although its texts say graphics.
    ASSERT_NE(g_displayOptionDefs.find(2024), g_displayOptionDefs.end());
    EXPECT_EQ(PFindPcOptionDef(2024), &g_displayOptionDefs.at(2024));
    EXPECT_STREQ(PFindPcOptionDef(2024)->nameKey, "PCGraphicsSettings_SSAA");
    EXPECT_EQ(PFindPcOptionDef(4242), nullptr);
    EXPECT_EQ(g_displayOptionDefs.begin()->first, 2001);
    for (const QvPcOptionMap *pmap : {&g_displayOptionDefs, &g_graphicsOptionDefs}) {
        for (const auto &[key, def] : *pmap) {
            const bool fSlider = def.kind == kPcOptionSlider;
            EXPECT_EQ(def.Increase != nullptr, fSlider) << key;
            EXPECT_EQ(def.Maximum != nullptr, fSlider) << key;
            EXPECT_EQ(def.labelId == 0, def.kind == kPcOptionToggle) << key;
            if (def.labelId) {
                EXPECT_EQ(def.labelId, key + 1) << key;
            }
            EXPECT_EQ(def.valueTextId, fSlider ? key + 2 : 0) << key;
            EXPECT_TRUE(def.Set && def.GetChoices && def.GetApplied && def.CopyApplied && def.FIsPresent &&
                        def.FIsEnabled)
                << key;
        }
    }
    // Options the dialog hides.
    for (int32_t key : {2037, 2011, 5010, 3032, 5007, 5014, 3029, 3009, 3025, 3017, 5013})
        EXPECT_FALSE(PFindPcOptionDef(key)->FIsPresent()) << key;
    EXPECT_TRUE(PFindPcOptionDef(2014)->FIsPresent());
}

TEST(PcOptionDefs, SlidersShowTheirRangeEndsAtTheRawEnds)
{
    SQvGraphicsConfig config;
    const struct
    {
        int32_t key;
        int32_t rawMax;
        int32_t min, max;
    } kaCase[] = {
        {2018, 10000, 200, 1500}, {2021, 10000, 10, 1000}, {2011, 100, 0, 100},
        {2014, 100, 0, 10},       {5004, 100, -25, 25},    {5001, 100, 0, 10},
    };
    for (const auto &c : kaCase) {
        const SQvPcOptionDef &def = *PFindPcOptionDef(c.key);
        EXPECT_EQ(PcOptionDisplayedValue(c.key, def, config, 0), c.min) << c.key;
        EXPECT_EQ(PcOptionDisplayedValue(c.key, def, config, c.rawMax), c.max) << c.key;
        EXPECT_EQ(PcOptionRawFromFraction(c.key, 1.0f), c.rawMax) << c.key;
    }
}

TEST(PcOptionDefs, FieldOfViewPositionsStoreAndShowAsSpecified)
{
    const SQvPcOptionDef &def = *PFindPcOptionDef(5004);
    SQvGraphicsConfig config;
    const struct
    {
        int32_t position;
        float stored;
        int32_t shown;
    } kaCase[] = {{50, 1.0005f, 0}, {0, 0.7505f, -25}, {100, 1.25f, 25}};
    for (const auto &c : kaCase) {
        def.Set(&config, c.position);
        EXPECT_NEAR(config.FOVCorrection, c.stored, 1e-5f) << c.position;
        EXPECT_EQ(PcOptionDisplayedValue(5004, def, config, Current(5004, config)), c.shown) << c.position;
    }
    config.FOVCorrection = 1.245f;
    def.Increase(&config);
    EXPECT_FLOAT_EQ(config.FOVCorrection, 1.25f);
    config.FOVCorrection = 0.755f;
    def.Decrease(&config);
    EXPECT_FLOAT_EQ(config.FOVCorrection, 0.75f);
}

TEST(PcOptionDefs, UnitSlidersStayInsideZeroToOne)
{
    const SQvPcOptionDef &def = *PFindPcOptionDef(2014);
    SQvGraphicsConfig config;
    def.Set(&config, 100);
    EXPECT_FLOAT_EQ(config.Contrast, 1.0f);
    def.Increase(&config);
    EXPECT_FLOAT_EQ(config.Contrast, 1.0f);
    config.Contrast = 0.05f;
    def.Decrease(&config);
    EXPECT_FLOAT_EQ(config.Contrast, 0.0f);
    def.Set(&config, 37);
    EXPECT_EQ(Current(2014, config), 37);
}

TEST(PcOptionDefs, HdrBrightnessSlidersKeepPeakAbovePaperWhite)
{
    SQvGraphicsConfig config;
    config.HDRMaxNits = 600.0f;
    config.HDRPaperWhite = 400.0f;
    PFindPcOptionDef(2018)->Set(&config, 0); // 200 nits asked
    EXPECT_FLOAT_EQ(config.HDRMaxNits, 400.0f);
    PFindPcOptionDef(2021)->Set(&config, 10000); // 1000 nits asked
    EXPECT_FLOAT_EQ(config.HDRPaperWhite, 400.0f);
    config.HDRPaperWhite = 10.0f;
    PFindPcOptionDef(2021)->Decrease(&config);
    EXPECT_NEAR(config.HDRPaperWhite, 10.0099f, 1e-3f);
    config.HDRMaxNits = 1495.0f;
    PFindPcOptionDef(2018)->Increase(&config);
    EXPECT_FLOAT_EQ(config.HDRMaxNits, 1500.0f);
}

TEST(PcOptionDefs, TogglesAndQualityListsReadAndWriteTheirFields)
{
    SQvGraphicsConfig config;
    config.Bloom = true;
    EXPECT_EQ(Choices(3031, config).size(), 2u);
    EXPECT_EQ(Current(3031, config), 1);
    PFindPcOptionDef(3031)->Set(&config, 0);
    EXPECT_FALSE(config.Bloom);
    EXPECT_EQ(Choices(3005, config).size(), 5u);
    EXPECT_EQ(Choices(3019, config).size(), 6u);
    EXPECT_EQ(Choices(3013, config).size(), 3u);
    PFindPcOptionDef(3007)->Set(&config, 4);
    EXPECT_EQ(config.ShadowQuality, 4u);
    int32_t raw = -1;
    config.DOFQuality = 1;
    Choices(3019, config, &raw);
    EXPECT_EQ(raw, 1);
}

TEST(PcOptionDefs, WindowModeAndAspectListsFollowTheRecord)
{
    SQvGraphicsConfig config;
    config.Fullscreen = true;
    config.ExclusiveFullscreen = true;
    int32_t raw = -1;
    EXPECT_EQ(Choices(2003, config, &raw).size(), 3u);
    EXPECT_EQ(raw, 2);
    config.Fullscreen = false;
    EXPECT_EQ(Current(2003, config), 0);
    EXPECT_EQ(Choices(2040, config).size(), 7u);
    EXPECT_EQ(Choices(2040, config)[3], u"16:9");
    // With frame generation only Off and On are offered for v-sync.
    config.FrameGen = 0;
    EXPECT_EQ(Choices(2009, config).size(), 5u);
    config.FrameGen = 1;
    EXPECT_EQ(Choices(2009, config).size(), 2u);
}

TEST(PcOptionDefs, UpscalingListsLeaveOutWhatIsUnavailable)
{
    // Headless, no upscaler and no frame generation is available.
    SQvGraphicsConfig config;
    config.UpscaleMethod = 0;
    config.AA = 3;
    EXPECT_EQ(Choices(2026, config).size(), 1u);
    int32_t raw = -1;
    EXPECT_EQ(Choices(2024, config, &raw).size(), 4u); // Off, SMAA, SMAA T2x, TAA
    EXPECT_EQ(raw, 3);
    EXPECT_EQ(Choices(2044, config).size(), 1u);
    EXPECT_FALSE(PFindPcOptionDef(2044)->FIsEnabled(config));
    // Upscale quality keeps its value while the method is off.
    config.UpscaleQuality = 2;
    EXPECT_EQ(Choices(2028, config).size(), 1u);
    PFindPcOptionDef(2028)->Set(&config, 0);
    EXPECT_EQ(config.UpscaleQuality, 2u);
    // The latency list: two off modes without Reflex.
    config.ReflexMode = 1;
    EXPECT_EQ(Choices(2042, config, &raw).size(), 2u);
    EXPECT_EQ(raw, 1);
}

class PcOptionServices : public qmtest::AppTest
{
protected:
    PcOptionServices() { qv::CreateServices(); }
};

TEST_F(PcOptionServices, PresetIsDetectedAndAppliedThroughTheSettingsStore)
{
    IQvSettings *psettings = GetSettings();
    ASSERT_NE(psettings, nullptr);
    SQvGraphicsConfig config;
    ApplyPlatformDisplayDefaults(&config);
    psettings->ApplyPreset(1, &config);
    ValidateGraphicsConfig(&config, config);
    int32_t raw = -1;
    EXPECT_EQ(Choices(3001, config, &raw).size(), 5u);
    EXPECT_EQ(raw, 1);
    // One quality list away from the preset shows Custom.
    config.ShadowQuality = config.ShadowQuality == 0 ? 4 : 0;
    EXPECT_EQ(Choices(3001, config, &raw).size(), 6u);
    EXPECT_EQ(raw, kPresetCustom);
    // Choosing a level copies its fields; Custom changes nothing.
    const SQvGraphicsConfig before = config;
    PFindPcOptionDef(3001)->Set(&config, kPresetCustom);
    EXPECT_TRUE(GraphicsConfigEquals(before, config));
    PFindPcOptionDef(3001)->Set(&config, 4);
    EXPECT_EQ(Current(3001, config), 4);
    EXPECT_EQ(config.FOVCorrection, before.FOVCorrection);
}

TEST_F(PcOptionServices, DisplayListsComeFromTheMonitor)
{
    SQvGraphicsConfig config;
    ApplyPlatformDisplayDefaults(&config);
    const std::vector<std::u16string> monitors = Choices(2001, config);
    ASSERT_EQ(monitors.size(), 1u);
    config.Fullscreen = true;
    config.ExclusiveFullscreen = false;
    int32_t raw = -1;
    const std::vector<std::u16string> sizes = Choices(2005, config, &raw);
    ASSERT_FALSE(sizes.empty());
    ASSERT_GE(raw, 0);
    EXPECT_EQ(sizes[size_t(raw)], u"1920 x 1080");
    // Windowed: one refresh rate, the monitor's own, and the option is off.
    EXPECT_EQ(Choices(2007, config), std::vector<std::u16string>{u"60 Hz"});
    EXPECT_FALSE(PFindPcOptionDef(2007)->FIsEnabled(config));
    // Targets for 60 Hz: off, 30, 45, 60.
    config.DynamicResolutionTargetFPS = 44;
    const std::vector<std::u16string> targets = Choices(2030, config, &raw);
    ASSERT_EQ(targets.size(), 4u);
    EXPECT_EQ(targets[2], u"45");
    EXPECT_EQ(raw, 2);
    // Exclusive fullscreen at 144 Hz bounds the targets by the chosen rate, with the 60/30 extras.
    config.ExclusiveFullscreen = true;
    config.RefreshRate = 144;
    config.DynamicResolutionTargetFPS = 100;
    const std::vector<std::u16string> fast = Choices(2030, config, &raw);
    const std::vector<std::u16string> want144 = {u"Off", u"30", u"36", u"54", u"60",
                                                 u"72",  u"90", u"108", u"126", u"144"};
    ASSERT_EQ(fast.size(), want144.size());
    for (size_t i = 1; i < want144.size(); ++i)
        EXPECT_EQ(fast[i], want144[i]) << i;
    EXPECT_EQ(raw, 7); // 100 snaps to the nearest offered target, 108
}

// The vendor libraries as a machine with XeSS and FidelityFX would have them.
int32_t s_xessCode = 0;
int32_t XessCreateContext(void *, void **ppvContext)
{
    *ppvContext = &s_xessCode;
    return s_xessCode;
}
size_t FfxScratchSize(uint32_t cContext)
{
    return 64 * cContext;
}
void *FfxDevice(void *pvDevice)
{
    return pvDevice;
}
int32_t FfxInterface(void *, void *, void *pvScratch, size_t cb, uint32_t)
{
    return pvScratch && cb ? 0 : 1;
}

template <class F> modules::PfnProc Proc(F *pfn)
{
    return reinterpret_cast<modules::PfnProc>(pfn);
}

void InstallUpscalerLibraries()
{
    const std::string folder = modules::ProgramFolder();
    modules::Install(folder + "libxess.dll", {{{"xessD3D12CreateContext", Proc(&XessCreateContext)}}});
    for (const char *psz : {"ffx_fsr3_x64.dll", "ffx_fsr3upscaler_x64.dll", "ffx_frameinterpolation_x64.dll",
                            "ffx_opticalflow_x64.dll"})
        modules::Install(folder + psz, {});
    modules::Install(folder + "ffx_backend_dx12_x64.dll",
                     {{{"ffxGetScratchMemorySizeDX12", Proc(&FfxScratchSize)},
                       {"ffxGetDeviceDX12", Proc(&FfxDevice)},
                       {"ffxGetInterfaceDX12", Proc(&FfxInterface)}}});
}

TEST_F(PcOptionServices, UpscalingListsFollowWhatTheVendorLibrariesOffer)
{
    const std::u16string kOff = u"?PCDisplaySettings_Off", kFsr = u"?PCDisplaySettings_FSR",
                         kXess = u"?PCDisplaySettings_XESS";
    struct SCase
    {
        const char *pszName;
        bool fInstall;
        int32_t xessCode;
        std::vector<std::u16string> methods; // the upscaler list (no text table: its keys marked)
        size_t cFrameGen;                    // entries of the frame-generation list
    };
    const SCase acase[] = {
        {"absent", false, 0, {kOff}, 1},
        {"xess and fidelityfx", true, 0, {kOff, kFsr, kXess}, 2},
        {"xess context refused", true, 7, {kOff, kFsr}, 2},
    };
    for (const SCase &c : acase) {
        SCOPED_TRACE(c.pszName);
        DestroyServices();
        modules::Reset();
        if (c.fInstall)
            InstallUpscalerLibraries();
        s_xessCode = c.xessCode;
        ASSERT_TRUE(CreateServices());
        GetFfx()->Init(false);
        GetUpscaler()->Init();
        SQvGraphicsConfig config;
        config.UpscaleMethod = 0;
        EXPECT_EQ(Choices(2026, config), c.methods);
        EXPECT_EQ(Choices(2044, config).size(), c.cFrameGen);
        EXPECT_EQ(GetUpscaler()->FIsSupported(3), c.xessCode == 0 && c.fInstall);
    }
    // A position maps back to the stored method with the unavailable ones re-inserted: without
    // DLSS, position 1 is FSR (2) and position 2 XeSS (3).
    DestroyServices();
    modules::Reset();
    InstallUpscalerLibraries();
    s_xessCode = 0;
    ASSERT_TRUE(CreateServices());
    GetFfx()->Init(false);
    GetUpscaler()->Init();
    SQvGraphicsConfig config;
    PFindPcOptionDef(2026)->Set(&config, 2);
    EXPECT_EQ(config.UpscaleMethod, 3u);
    PFindPcOptionDef(2026)->Set(&config, 1);
    EXPECT_EQ(config.UpscaleMethod, 2u);
    int32_t raw = -1;
    Choices(2026, config, &raw);
    EXPECT_EQ(raw, 1);
    modules::Reset();
}

TEST(Upscaler, AntiAliasingModesNameTheirUpscaler)
{
    const int32_t aWant[] = {0, 0, 0, 0, 1, 2, 3, 0};
    for (int32_t aa = 0; aa < 8; ++aa)
        EXPECT_EQ(UpscalerOfAAMode(aa), aWant[aa]) << aa;
}

} // namespace
