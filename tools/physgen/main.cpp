// Writes collision shape records as a shape image: one shape, or a set of one of each kind with
// a height field, optionally with a fault that loading must refuse.

#include "tools/physgen/physgen.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

constexpr int kExitUsage = 1;
constexpr int kExitFailed = 2;
constexpr int kcHullPoint = 24;
constexpr int kcFieldSample = 33;

void PrintUsage(FILE *pf)
{
    std::fprintf(pf, "usage: physgen [--seed N] [--fault FAULT] SHAPE OUT\n"
                     "Writes a shape image OUT holding collision shape records.\n"
                     "SHAPE: box, hull (random points from the seed), pair (two touching boxes under one\n"
                     "BSP), sphere, ellipsoid, terrain (a terrain record and a height field) or set (one\n"
                     "of each and the height field).\n"
                     "FAULT gives the first record a fault that loading refuses:");
    for (int i = 0; i < PHYSGENFAULTK_Max; ++i)
        std::fprintf(pf, " %s", PszPhysGenFault(PHYSGENFAULTK(i)));
    std::fprintf(pf, ".\n");
}

float HillHeight(float x, float y)
{
    return 20.0f * std::sin(x * 0.01f) * std::cos(y * 0.013f);
}

bool FBuildShape(const std::string &kind, unsigned seed, SPhysGenShape &out)
{
    if (kind == "box")
        return PhysGenBox({-1, -1, -1, 1}, {1, 1, 1, 1}, out);
    if (kind == "hull") {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> dist(-10.0f, 10.0f);
        SVec4 aPoint[kcHullPoint];
        for (SVec4 &p : aPoint)
            p = {dist(rng), dist(rng), dist(rng), 1.0f};
        return PhysGenConvexMesh(kcHullPoint, aPoint, out);
    }
    if (kind == "pair") {
        SPhysGenShape a, b;
        return PhysGenBox({-1, -1, -1, 1}, {0, 1, 1, 1}, a) && PhysGenBox({0, -1, -1, 1}, {1, 1, 1, 1}, b) &&
               PhysGenJoin(a, b, {1, 0, 0, 0}, out);
    }
    if (kind == "sphere") {
        PhysGenSphere({0, 0, 0, 1}, 1.0f, out);
        return true;
    }
    if (kind == "ellipsoid") {
        PhysGenEllipsoid({0, 0, 0, 1}, {2, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0.5f, 0}, out);
        return true;
    }
    if (kind == "terrain") {
        const float flExtent = kcFieldSample * kflTerrainCell;
        PhysGenTerrain({{0, 0, -1000, 0}, {flExtent, flExtent, 1000, 0}}, 1, out);
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    unsigned seed = 1;
    const char *pszFault = nullptr;
    std::vector<std::string> aryArg;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            PrintUsage(stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc)
            seed = unsigned(std::strtoul(argv[++i], nullptr, 10));
        else if (std::strcmp(argv[i], "--fault") == 0 && i + 1 < argc)
            pszFault = argv[++i];
        else
            aryArg.push_back(argv[i]);
    }
    if (aryArg.size() != 2) {
        PrintUsage(stderr);
        return kExitUsage;
    }

    std::vector<SPhysGenShape> aryShape;
    const std::string &kind = aryArg[0];
    const bool fSet = kind == "set";
    for (const char *pszKind : {"box", "hull", "pair", "sphere", "ellipsoid", "terrain"}) {
        if (!fSet && kind != pszKind)
            continue;
        aryShape.emplace_back();
        if (!FBuildShape(pszKind, seed, aryShape.back())) {
            std::fprintf(stderr, "physgen: could not build a %s\n", pszKind);
            return kExitFailed;
        }
    }
    if (aryShape.empty()) {
        std::fprintf(stderr, "physgen: unknown shape \"%s\"\n", kind.c_str());
        PrintUsage(stderr);
        return kExitUsage;
    }
    if (pszFault) {
        int iFault = 0;
        while (iFault < PHYSGENFAULTK_Max &&
               std::strcmp(PszPhysGenFault(PHYSGENFAULTK(iFault)), pszFault) != 0)
            ++iFault;
        if (!PhysGenCorrupt(PHYSGENFAULTK(iFault), aryShape.front())) {
            std::fprintf(stderr, "physgen: unknown fault \"%s\"\n", pszFault);
            return kExitUsage;
        }
    }

    SPhysGenHeightField field;
    const bool fField = fSet || kind == "terrain";
    if (fField)
        PhysGenHeightField(0, 0, kcFieldSample, kcFieldSample, HillHeight, field);
    std::vector<const SPhysGenShape *> aryRecord;
    for (const SPhysGenShape &shape : aryShape)
        aryRecord.push_back(&shape);
    std::vector<uint8_t> image;
    PhysGenWriteImage(aryRecord, fField ? &field : nullptr, image);
    if (!PhysGenWriteFile(aryArg[1], image)) {
        std::fprintf(stderr, "physgen: could not write \"%s\"\n", aryArg[1].c_str());
        return kExitFailed;
    }
    return 0;
}
