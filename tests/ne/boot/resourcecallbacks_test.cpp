#include "ne/boot/resourcecallbacks.h"

#include <gtest/gtest.h>

TEST(ResourceCallbacks, NamesMatchExactlyAndGiveTheirIds)
{
    const struct
    {
        const char *pszName;
        bool fFound;
        int32_t id;
    } kaCase[] = {
        {"Launcher_Icon", true, 102},
        {"Game_Icon", true, 102},
        {"Launcher_Bitmap_Background", true, 105},
        {"Config_Bitmap_Header", true, 5003},
        {"launcher_icon", false, -1},
        {"Launcher_Icon ", false, -1},
        {"", false, -1},
        {nullptr, false, -1},
    };
    for (const auto &c : kaCase) {
        void *pvModule = nullptr;
        int32_t id = -1;
        EXPECT_EQ(PResourceCallbacks()->FFindResourceByName(c.pszName, &pvModule, &id), c.fFound)
            << (c.pszName ? c.pszName : "(null)");
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(pvModule != nullptr, c.fFound);
    }
}
