// worldkit spawnset, worldkit dump: spawn-set packs.

#include "ne/file/wholefile.h"
#include "tools/worldkit/command.h"
#include "tools/worldkit/spawnsetkit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char *kpszSpawnsetUsage =
    "usage: worldkit spawnset [--nodes N] [--objects M] [--kind K] [--name NAME] [--site A] [--array]\n"
    "                         [--fault F] OUT.xpps\n"
    "Writes a pack whose own spawn set is a tree of N proxy-file nodes (default 3) holding M\n"
    "objects each (default 2; the first of each node a root object, the rest below it), its\n"
    "link table naming every object. The pack has kind K (default 12) and the spawn set's\n"
    "named entry is NAME (default \"worldkit/set\"). --site adds to the first node a proxy\n"
    "site's definition with A spawn actions on the set's root object (with empty handlers);\n"
    "--array adds an object array's definition whose links name every object of the tree.\n"
    "--fault damages the definition so that loading must refuse it: node-parent,\n"
    "first-object, object-range, link-base, object-node, object-parent, local-id, link, count,\n"
    "directory (the node name tables out of order), directory-align (their stored ends half an\n"
    "entry past a whole one), directory-start (their stored ends before their starts),\n"
    "site-actions, array-links (the last object becomes a site or an array whose table's count\n"
    "runs past the pack).\n";

constexpr const char *kpszDumpUsage = "usage: worldkit dump PACK.xpps\n"
                                      "Lists the spawn-set definitions of a pack file: their counts, node\n"
                                      "records, object records and link tables.\n";

int RunSpawnset(int argc, char **argv)
{
    int cNode = 3, cObject = 2, kind = 12, cAction = -1;
    bool fArray = false;
    std::string strName = "worldkit/set";
    worldkit::EFault fault = worldkit::EFault::None;
    const char *pszOut = nullptr;
    for (int i = 0; i < argc; ++i) {
        const bool fValue = i + 1 < argc;
        if (!std::strcmp(argv[i], "--nodes") && fValue)
            cNode = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--objects") && fValue)
            cObject = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--kind") && fValue)
            kind = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--name") && fValue)
            strName = argv[++i];
        else if (!std::strcmp(argv[i], "--site") && fValue)
            cAction = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--array"))
            fArray = true;
        else if (!std::strcmp(argv[i], "--fault") && fValue) {
            if (!worldkit::FFaultFromName(argv[++i], &fault))
                return WorldkitFail("spawnset", "unknown fault \"%s\"", argv[i]);
        } else if (argv[i][0] != '-' && !pszOut)
            pszOut = argv[i];
        else
            return WorldkitFail("spawnset", "unexpected argument \"%s\" (see --help)", argv[i]);
    }
    if (!pszOut)
        return WorldkitFail("spawnset", "no output file (see --help)");
    if (cNode < 1 || cNode > 4096 || cObject < 1 || cNode * cObject > 32000 || kind < 0 || kind > 35 ||
        cAction > 1024)
        return WorldkitFail("spawnset", "counts or kind out of range");
    worldkit::SSpawnSetDesc desc = worldkit::TreeFixture(cNode, cObject);
    if (cAction >= 0)
        worldkit::AddSiteDefinition(&desc, cAction);
    if (fArray)
        worldkit::AddArrayDefinition(&desc);
    worldkit::ApplyFault(&desc, fault);
    std::string bytes, strError;
    if (!FXppsWrite(worldkit::SpawnSetPack(desc, int16_t(kind), strName), &bytes, &strError))
        return WorldkitFail("spawnset", "%s", strError.c_str());
    if (!WriteWholeFile(pszOut, bytes.data(), bytes.size(), true))
        return WorldkitFail("spawnset", "cannot write \"%s\"", pszOut);
    return 0;
}

int RunDump(int argc, char **argv)
{
    if (argc != 1)
        return WorldkitFail("dump", "expects one pack file (see --help)");
    std::string bytes, out, strError;
    if (!FReadWholeFile(argv[0], &bytes))
        return WorldkitFail("dump", "cannot read \"%s\"", argv[0]);
    if (!worldkit::FDumpSpawnSets(bytes, &out, &strError))
        return WorldkitFail("dump", "%s", strError.c_str());
    std::fputs(out.c_str(), stdout);
    return 0;
}

const SWorldkitCommandReg s_regSpawnset({"spawnset", "write a pack holding a spawn set (a tree fixture)",
                                         kpszSpawnsetUsage, RunSpawnset});
const SWorldkitCommandReg s_regDump({"dump", "list the spawn sets of a pack file", kpszDumpUsage, RunDump});

} // namespace
