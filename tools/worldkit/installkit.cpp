#include "tools/worldkit/installkit.h"

#include "ne/core/hashname.h"
#include "ne/environ/worldenvironment.h"
#include "ne/file/archivewriter.h"
#include "ne/file/wholefile.h"
#include "ne/render/fxfile.h"
#include "ne/world/proxysite.h"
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
constexpr const char *kpszPackageSet = "worldkit/game_common";
constexpr const char *kpszFixtureSet = "worldkit/fixture_a_set";
// The fixture world's story: one mission of two tasks, the first complete by itself.
constexpr const char *kszFixtureGraph = "node m name=fixture_mission\n"
                                        "inst a node=m\ninst b node=m\n"
                                        "elem a auto\nnext a b\nautoroot a\nentry a\n";

// The name of the spawn-set entry a spawn-set pack of that name holds.
std::string SetEntryName(const std::string &strPack)
{
    return strPack + "/set";
}

// The fixture world's own set: the tree, then beside its first root the world's environment
// object (one wave texture, so its environment shows while it is in place) and a site that
// spawns the package's set with its own spawn.
SSpawnSetDesc FixtureWorldSet(int cNode)
{
    SSpawnSetDesc desc = TreeFixture(cNode, 2);
    SObjectDesc world;
    world.cid = kcidWorldData;
    world.fnInit = [](SLoadable *pload) { static_cast<SWorldData *>(pload)->m_cWave = 1; };
    SObjectDesc site;
    site.cid = kcidProxySiteData;
    site.aPos[2] = 50;
    site.fnInit = [](SLoadable *pload) {
        SProxySiteData *pdata = static_cast<SProxySiteData *>(pload);
        pdata->m_hashEntry = HashName(SetEntryName(kpszPackageSet).c_str());
        pdata->m_spawnmode = kspawnmodeOnSpawn;
    };
    // Both are roots of node 0: they go right after its first root, ahead of its child.
    const int16_t iInsert = 1;
    desc.aobj.insert(desc.aobj.begin() + iInsert, {world, site});
    for (size_t i = 0; i < desc.aobj.size(); ++i) {
        SObjectDesc &obj = desc.aobj[i];
        obj.idLocal = int16_t(i);
        if (obj.iParent >= iInsert)
            obj.iParent = int16_t(obj.iParent + 2);
    }
    desc.anode[0].iObjectEnd = int16_t(iInsert + 2);
    for (size_t i = 1; i < desc.anode.size(); ++i) {
        SNodeDesc &node = desc.anode[i];
        node.iFirstObject = int16_t(node.iFirstObject + 2);
        node.iObjectEnd = int16_t(node.iObjectEnd + 2);
        node.iLinkBase = int16_t(node.iLinkBase + 2);
    }
    desc.aiLink.clear();
    for (size_t i = 0; i < desc.aobj.size(); ++i)
        desc.aiLink.push_back(int16_t(i));
    return desc;
}

// Builds the archive of the sources at its path below the folder (made when missing).
bool FWriteArchive(const std::string &strFolder, const char *pszArchive, const std::vector<SArchiveSource> &asrc,
                   std::string *pstrError);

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
        {"game.sprig", {{kpszPackageSet, kkindSpawnSetPack}}, {}},
        {"wispen_title", {{"worldkit/wispen_title_set", kkindSpawnSetPack}}, {}},
        {"fixture_a", {{kpszFixtureSet, kkindSpawnSetPack}, {"worldkit/fixture_a_props", kkindSpawnSetPack},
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
            const SSpawnSetDesc desc =
                pack.strName == kpszFixtureSet ? FixtureWorldSet(cNode++) : TreeFixture(cNode++, 2);
            if (!FXppsWrite(SpawnSetPack(desc, int16_t(pack.kind), SetEntryName(pack.strName)), &bytes, pstrError))
                return false;
            asrc.push_back({pack.strName + ".xpps", std::move(bytes)});
            ahashPack.push_back(uint64_t(HashName(pack.strName.c_str())));
        }
    }
    asrc.push_back({std::string(kpszShaderPack) + ".xpps", ShaderPackBytes()});
    ahashPack.push_back(uint64_t(HashName(kpszShaderPack)));
    const uint8_t abContentId[16] = {};
    asrc.push_back({"game.sprig.packman", XppsManifest(ahashPack, abContentId, 0)});
    return FWriteArchive(strFolder, kpszInstallArchive, asrc, pstrError);
}

std::string ShaderPackBytes()
{
    SXppsPack pack;
    pack.kind = kpackkShaders;
    std::string bytes, strError;
    FXppsWrite(pack, &bytes, &strError);
    return bytes;
}

bool FWriteShaderPackInstall(const std::string &strFolder, std::string *pstrError)
{
    return FWriteArchive(strFolder, kpszShaderArchive, {{std::string(kpszShaderPack) + ".xpps", ShaderPackBytes()}},
                         pstrError);
}

namespace {

bool FWriteArchive(const std::string &strFolder, const char *pszArchive, const std::vector<SArchiveSource> &asrc,
                   std::string *pstrError)
{
    std::string bytesArchive;
    if (!FBuildArchive(asrc, SArchiveWriteOptions{}, &bytesArchive)) {
        *pstrError = "the archive could not be built";
        return false;
    }
    const std::filesystem::path path = std::filesystem::path(strFolder) / pszArchive;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec || !WriteWholeFile(path.string().c_str(), bytesArchive.data(), bytesArchive.size(), true)) {
        *pstrError = "cannot write \"" + path.string() + "\"";
        return false;
    }
    return true;
}

} // namespace

} // namespace worldkit
