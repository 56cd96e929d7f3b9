#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvgraphicsconfig.h"
#include "extern/qvapp/Src/qvservices.h"
#include "ne/render/graphicssettings.h"

#include <gtest/gtest.h>

TEST(GraphicsSettings, FsrFrameGenerationFollowsTheConfigurationInForce)
{
    qv::DestroyServices();
    EXPECT_FALSE(g_graphicssettings.FIsFrameGenMode1()); // no application object to ask

    ASSERT_TRUE(qv::CreateServices());
    ASSERT_NE(qv::GetApp(), nullptr);
    // Stands in for a configuration the options applied; the application owns the record.
    auto *pconfig = const_cast<qv::SQvGraphicsConfig *>(qv::GetApp()->PGraphicsConfig());
    const uint32_t frameGenSaved = pconfig->FrameGen;
    const struct
    {
        uint32_t frameGen;
        bool fFsr;
    } kaCase[] = {{0, false}, {1, true}, {2, false}};
    for (const auto &c : kaCase) {
        pconfig->FrameGen = c.frameGen;
        EXPECT_EQ(g_graphicssettings.FIsFrameGenMode1(), c.fFsr) << c.frameGen;
    }
    pconfig->FrameGen = frameGenSaved;
    qv::DestroyServices();
}
