#include "tools/worldkit/installkit.h"

#include "ne/core/hashname.h"
#include "ne/file/archivewriter.h"
#include "ne/file/wholefile.h"
#include "tools/tgc/tgc.h"
#include "tools/worldkit/spawnsetkit.h"
#include "tools/xpps/xppswriter.h"

#include <filesystem>
#include <system_error>

namespace worldkit {

namespace {

constexpr int32_t kCatalogKind = 7;
constexpr int32_t kaCatalogVersion[] = {1053, 29, 112};
constexpr int kkindSpawnSetPack = 12;
constexpr int kkindTaskGraphPack = 9;
// The fixture world's story: one mission of two tasks, the first complete by itself.
constexpr const char *kszFixtureGraph = "node m name=fixture_mission\n"
                                        "inst a node=m\ninst b node=m\n"
                                        "elem a auto\nnext a b\nautoroot a\nentry a\n";

void PutString(std::string *pbytes, const std::string &str)
{
    XppsPut(pbytes, str.size(), 4);
    pbytes->append(str);
}

} // namespace

std::string CatalogBytes(const std::vector<SCatalogWorldDesc> &aworld)
{
    std::string bytes;
    XppsPut(&bytes, uint32_t(kCatalogKind), 4);
    for (int32_t version : kaCatalogVersion)
        XppsPut(&bytes, uint32_t(version), 4);
    XppsPut(&bytes, 0, 4); // no skipped strings
    XppsPut(&bytes, aworld.size(), 4);
    for (const SCatalogWorldDesc &world : aworld) {
        PutString(&bytes, world.strName);
        XppsPut(&bytes, world.apack.size(), 4);
        for (const SCatalogPackDesc &pack : world.apack) {
            PutString(&bytes, pack.strName);
            bytes.push_back(char(uint8_t(pack.kind)));
        }
        XppsPut(&bytes, world.astrKey.size(), 4);
        for (const std::string &strKey : world.astrKey)
            PutString(&bytes, strKey);
    }
    return bytes;
}

std::vector<SCatalogWorldDesc> InstallCatalog()
{
    return {
        {"game.sprig", {{"worldkit/game_common", kkindSpawnSetPack}}, {}},
        {"wispen_title", {{"worldkit/wispen_title_set", kkindSpawnSetPack}}, {}},
        {"fixture_a", {{"worldkit/fixture_a_set", kkindSpawnSetPack}, {"worldkit/fixture_a_props", kkindSpawnSetPack},
                       {"worldkit/fixture_a_graph", kkindTaskGraphPack}},
         {}},
    };
}

bool FWriteInstall(const std::string &strFolder, std::string *pstrError)
{
    const std::vector<SCatalogWorldDesc> aworld = InstallCatalog();
    std::vector<SArchiveSource> asrc;
    asrc.push_back({"load_menu_catalog.log", CatalogBytes(aworld)});
    std::vector<uint64_t> ahashPack;
    int cNode = 1;
    for (const SCatalogWorldDesc &world : aworld) {
        for (const SCatalogPackDesc &pack : world.apack) {
            std::string bytes;
            if (pack.kind == kkindTaskGraphPack) {
                if (!TgcCompilePack(kszFixtureGraph, int16_t(pack.kind), &bytes, pstrError))
                    return false;
                asrc.push_back({pack.strName + ".xpps", std::move(bytes)});
                ahashPack.push_back(uint64_t(HashName(pack.strName.c_str())));
                continue;
            }
            // Each other pack is a spawn set of its own whose entry carries the pack's name.
            const SSpawnSetDesc desc = TreeFixture(cNode++, 2);
            if (!FXppsWrite(SpawnSetPack(desc, int16_t(pack.kind), pack.strName + "/set"), &bytes, pstrError))
                return false;
            asrc.push_back({pack.strName + ".xpps", std::move(bytes)});
            ahashPack.push_back(uint64_t(HashName(pack.strName.c_str())));
        }
    }
    const uint8_t abContentId[16] = {};
    asrc.push_back({"game.sprig.packman", XppsManifest(ahashPack, abContentId, 0)});

    std::string bytesArchive;
    if (!FBuildArchive(asrc, SArchiveWriteOptions{}, &bytesArchive)) {
        *pstrError = "the archive could not be built";
        return false;
    }
    const std::filesystem::path path = std::filesystem::path(strFolder) / kpszInstallArchive;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec || !WriteWholeFile(path.string().c_str(), bytesArchive.data(), bytesArchive.size(), true)) {
        *pstrError = "cannot write \"" + path.string() + "\"";
        return false;
    }
    return true;
}

} // namespace worldkit
