#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The content of a small installation: the world catalog, the pack manifest of the package, the
// package's and each world's spawn-set packs, in one archive below cache_pc/tbarc.
namespace worldkit {

// One pack of a catalog entry: its name and kind.
struct SCatalogPackDesc
{
    std::string strName;
    int kind;
};

// A catalog entry: a package (named like "game.sprig") or a world, with its packs and the
// online-configuration keys that gate it.
struct SCatalogWorldDesc
{
    std::string strName;
    std::vector<SCatalogPackDesc> apack;
    std::vector<std::string> astrKey;
};

// The bytes of "load_menu_catalog.log" listing the entries.
std::string CatalogBytes(const std::vector<SCatalogWorldDesc> &aworld);

// The installation's entries: the package "game.sprig", the title world "wispen_title" and the
// world "fixture_a".
std::vector<SCatalogWorldDesc> InstallCatalog();

// The archive's path below the installation folder.
constexpr const char *kpszInstallArchive = "cache_pc/tbarc/gapack_worldkit.tbarc";

// Writes the installation into the folder (made when missing); false with a message.
bool FWriteInstall(const std::string &strFolder, std::string *pstrError);

// The shader pack every installation carries for start-up to go on, here without effects: alone
// in an archive of its own, for installations that have nothing else.
constexpr const char *kpszShaderPack = "all_shaders";
constexpr const char *kpszShaderArchive = "cache_pc/tbarc/gapack_shaders.tbarc";
std::string ShaderPackBytes();
bool FWriteShaderPackInstall(const std::string &strFolder, std::string *pstrError);

} // namespace worldkit
