#include "extern/qvapp/Src/qvgraphicscaps.h"
#include "ne/boot/gpumodeldefaults.h"

#include <gtest/gtest.h>
#include <string>

TEST(GpuModelDefaults, AdapterDescriptionsGiveTheirPresets)
{
    const struct
    {
        const char16_t *pwszName;
        int vendor;
        bool fDeck;
        int level;
        bool capResolution;
        bool reduceEffects;
        uint32_t upscaler;
        bool lowLatency;
        uint32_t targetFps;
    } kaCase[] = {
        {u"NVIDIA GeForce RTX 4090", kGpuVendorNvidia, false, 4, false, false, 1, true, 60},
        {u"NVIDIA GeForce RTX 3060", kGpuVendorNvidia, false, 3, true, false, 1, true, 60},
        {u"NVIDIA GeForce RTX 2060", kGpuVendorNvidia, false, 2, true, false, 1, true, 60},
        {u"NVIDIA GeForce GTX 960", kGpuVendorNvidia, false, 0, true, false, 2, true, 30},
        {u"NVIDIA GeForce GTX 950", kGpuVendorNvidia, false, 0, true, true, 2, true, 30},
        {u"NVIDIA GeForce GTX 1050 Ti", kGpuVendorNvidia, false, 1, true, false, 2, true, 30},
        {u"NVIDIA GeForce GTX 1660 SUPER", kGpuVendorNvidia, false, 3, true, false, 2, true, 30},
        {u"AMD Radeon RX 7900 XTX", kGpuVendorAmd, false, 4, false, false, 2, false, 60},
        {u"AMD Radeon RX 580", kGpuVendorAmd, false, 2, true, false, 2, false, 30},
        {u"AMD Radeon RX 560", kGpuVendorAmd, false, 0, true, true, 2, false, 30},
        {u"AMD Radeon RX 5700 XT", kGpuVendorAmd, false, 2, true, false, 2, false, 60},
        {u"AMD Radeon RX 470", kGpuVendorAmd, false, 1, true, false, 2, false, 30},
        {u"Intel(R) UHD Graphics 770", kGpuVendorIntel, false, 0, true, true, 3, false, 30},
        {u"NVIDIA GeForce RTX 4090", kGpuVendorNvidia, true, 2, true, false, 2, false, 30},
    };
    for (const auto &c : kaCase) {
        qv::SQvGpuDefaults d;
        d.capResolution = true;
        GpuModelDefaultsFor(c.pwszName, c.vendor, c.fDeck, &d);
        const std::string name(c.pwszName, c.pwszName + std::u16string(c.pwszName).size());
        EXPECT_EQ(d.level, c.level) << name;
        EXPECT_EQ(d.capResolution, c.capResolution) << name;
        EXPECT_EQ(d.reduceEffects, c.reduceEffects) << name;
        EXPECT_EQ(d.upscaler, c.upscaler) << name;
        EXPECT_EQ(d.lowLatency, c.lowLatency) << name;
        EXPECT_EQ(d.targetFps, c.targetFps) << name;
    }
}

TEST(GpuModelDefaults, NoMonitorKeepsTheBaseValuesAndTheUpscaler)
{
    qv::SQvGpuDefaults d;
    d.upscaler = 7;
    d.level = 0;
    d.reduceEffects = true;
    GpuModelDefaultsFor(u"", kGpuVendorNvidia, false, &d);
    EXPECT_EQ(d.level, 3);
    EXPECT_FALSE(d.reduceEffects);
    EXPECT_EQ(d.upscaler, 7u);
    EXPECT_EQ(d.targetFps, 30u);
}
