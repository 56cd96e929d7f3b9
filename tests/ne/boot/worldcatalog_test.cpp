#include "ne/boot/worldcatalog.h"
#include "ne/core/str.h"
#include "ne/file/famgr.h"
#include "ne/online/hashnames.h"

#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

// The catalog file as the test writes it, and the packs installed.
std::vector<uint8_t> s_file;
bool s_fFilePresent = true;
std::set<std::string> s_packs;

int32_t StatFake(const char *, int64_t *ptModify)
{
    *ptModify = int64_t(s_file.size()) + 1;
    return s_fFilePresent ? FASTK_Ok : FASTK_NotFound;
}

int32_t ReadFake(const char *, std::vector<uint8_t> *pbytes)
{
    *pbytes = s_file;
    return FASTK_Ok;
}

bool FPackFake(const char *pszName, int)
{
    return s_packs.count(pszName) > 0;
}

struct SWriter
{
    void I32(int32_t n) { Append(&n, sizeof(n)); }
    void Str(const std::string &str)
    {
        I32(int32_t(str.size()));
        Append(str.data(), str.size());
    }
    void Append(const void *pv, size_t cb)
    {
        const uint8_t *pb = static_cast<const uint8_t *>(pv);
        bytes.insert(bytes.end(), pb, pb + cb);
    }
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> Catalog(int32_t v1, int32_t v2, int32_t v3)
{
    SWriter w;
    w.I32(7);
    w.I32(v1);
    w.I32(v2);
    w.I32(v3);
    w.I32(1);
    w.Str("ignored");
    w.I32(2);
    w.Str("Wispen_Title");
    w.I32(2);
    w.Str("title_world");
    w.Append("\x03", 1);
    w.Str("story_core");
    w.Append("\x0e", 1);
    w.I32(1);
    w.Str("title_enabled");
    w.Str("east");
    w.I32(2);
    w.Str("east_world");
    w.Append("\x03", 1);
    w.Str("east_missing");
    w.Append("\x09", 1);
    w.I32(0);
    return w.bytes;
}

int32_t StateOf(const std::vector<uint8_t> &bytes)
{
    s_file = bytes;
    CWorldCatalog catalog;
    catalog.m_access = {&StatFake, &ReadFake};
    catalog.m_pfnPackExists = &FPackFake;
    catalog.Refresh();
    return catalog.m_state;
}

TEST(WorldCatalog, StatesOfVersionsKindAndSize)
{
    s_fFilePresent = true;
    s_packs = {"title_world", "story_core", "east_world"};
    std::vector<uint8_t> wrongKind = Catalog(1053, 29, 112);
    wrongKind[0] = 8;
    std::vector<uint8_t> cut = Catalog(1053, 29, 112);
    cut.resize(40);
    std::vector<uint8_t> short19 = Catalog(1053, 29, 112);
    short19.resize(19);
    const struct
    {
        std::vector<uint8_t> bytes;
        int32_t state;
    } kaCase[] = {
        {Catalog(1053, 29, 112), CATALOGSTATEK_Loaded}, {Catalog(1053, 29, 111), CATALOGSTATEK_Older},
        {Catalog(1053, 30, 0), CATALOGSTATEK_Newer},    {short19, CATALOGSTATEK_Unreadable},
        {wrongKind, CATALOGSTATEK_Unreadable},          {cut, CATALOGSTATEK_Unreadable},
    };
    for (const auto &c : kaCase)
        EXPECT_EQ(StateOf(c.bytes), c.state) << c.bytes.size() << " bytes";
    s_fFilePresent = false;
    EXPECT_EQ(StateOf(Catalog(1053, 29, 112)), CATALOGSTATEK_NotFound);
    s_fFilePresent = true;
}

TEST(WorldCatalog, WorldMissingAPackIsDroppedAndNamesMatchIgnoringCase)
{
    s_fFilePresent = true;
    s_packs = {"title_world", "story_core", "east_world"};
    s_file = Catalog(1053, 29, 112);
    CWorldCatalog catalog;
    catalog.m_access = {&StatFake, &ReadFake};
    catalog.m_pfnPackExists = &FPackFake;
    const SCatalogWorld *ptitle = catalog.PFindWorld("wispen_title");
    ASSERT_NE(ptitle, nullptr);
    EXPECT_EQ(catalog.PFindWorld("east"), nullptr);
    ASSERT_EQ(catalog.m_aworld.size(), 1u);
    // Sorted by ancestor mask: the root kind (Story, 14) before World (3).
    EXPECT_EQ(ptitle->aitem[0].strPack, "story_core");
    EXPECT_EQ(FirstPlayableItemKind(*ptitle), 14);
    ASSERT_EQ(ptitle->akeyConfig.size(), 1u);
    EXPECT_STREQ(PszHashName(ptitle->akeyConfig[0]), "title_enabled");

    catalog.Invalidate();
    EXPECT_EQ(catalog.m_state, CATALOGSTATEK_MustRead);
    EXPECT_NE(catalog.PFindWorld("WISPEN_TITLE"), nullptr);
}

TEST(WorldCatalog, TitleWorldNameIsACountedCopy)
{
    CStr str;
    CopyTitleWorldName(&str);
    EXPECT_STREQ(str.Psz(), "wispen_title");
}

} // namespace
