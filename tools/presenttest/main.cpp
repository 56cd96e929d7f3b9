// presenttest: runs the graphics path alone (platform start-up, swap chain, frame hand-over and
// present) for a number of frames with graphics keys from its command line, and writes the
// presented frames as PNG files.
#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvd3d.h"
#include "extern/qvapp/Src/qvgamewindow.h"
#include "extern/qvapp/Src/qvgraphicsconfig.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsettings.h"
#include "extern/qvapp/Src/qvstartupconfig.h"
#include "extern/standin/d3d12/d3d12.h"
#include "ne/gfx/gpudevice.h"
#include "ne/gfx/presenttarget.h"
#include "ne/gfx/queuemgr.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr uint32_t kcFrameDefault = 3;
constexpr char kszRegistryKey[] = "Software\\Corvello\\Quillmarch EMBERFOLD";
constexpr char16_t kwszProductPath[] = u"Corvello\\Quillmarch EMBERFOLD";
constexpr int kExitUsage = 2;
constexpr int kExitFailed = 1;

void PrintUsage(FILE *pfile)
{
    std::fprintf(pfile,
                 "usage: presenttest [--frames N] [--out DIR] [Key=Value ...]\n"
                 "\n"
                 "Runs the graphics path alone: the platform start-up, the swap chain, the frame\n"
                 "hand-over and the present, for N frames (default %u). Each Key=Value is a graphics\n"
                 "setting (\"WindowWidth=1920\", \"Fullscreen=0\", \"ForcedAspectRatio=5\", ...) stored\n"
                 "before start-up. The game image is a test pattern (white with a grey frame).\n"
                 "With --out the presented frames are written to DIR as frame_NNNNN.png.\n"
                 "Files go under $QUILLMARCH_HOME when set.\n",
                 kcFrameDefault);
}

// A test pattern in the game image: white, with a 2-pixel grey frame so that edges show.
void FillTestPattern(d3d12::CResource *pimage)
{
    constexpr uint32_t kcxEdge = 2;
    constexpr uint8_t kGrey = 128;
    const d3d12::SResourceDesc &desc = pimage->Desc();
    if (d3d12::CbPixel(desc.format) != 4)
        return;
    for (uint32_t y = 0; y < desc.height; ++y) {
        uint8_t *pb = pimage->PbData() + size_t(y) * pimage->RowPitch();
        for (uint32_t x = 0; x < desc.width; ++x) {
            const bool fEdge =
                x < kcxEdge || y < kcxEdge || x + kcxEdge >= desc.width || y + kcxEdge >= desc.height;
            const uint8_t v = fEdge ? kGrey : 255;
            pb[4 * x] = pb[4 * x + 1] = pb[4 * x + 2] = v;
            pb[4 * x + 3] = 255;
        }
    }
}

bool FStoreKey(qv::IQvSettings *psettings, const std::string &arg)
{
    const size_t ich = arg.find('=');
    if (ich == std::string::npos)
        return false;
    const std::string name = arg.substr(0, ich);
    const std::string value = arg.substr(ich + 1);
    const qv::SQvSettingKey *pkey = psettings->FindKey(name.c_str());
    if (!pkey || value.empty())
        return false;
    char *pszEnd = nullptr;
    switch (pkey->kind) {
    case qv::kSettingBool:
        return psettings->SetBool(name.c_str(), qv::kSectionGraphics,
                                  std::strtol(value.c_str(), &pszEnd, 10) != 0);
    case qv::kSettingInt:
        return psettings->SetInt(name.c_str(), qv::kSectionGraphics,
                                 int32_t(std::strtol(value.c_str(), &pszEnd, 10)));
    case qv::kSettingUInt:
        return psettings->SetUInt(name.c_str(), qv::kSectionGraphics,
                                  uint32_t(std::strtoul(value.c_str(), &pszEnd, 10)));
    case qv::kSettingFloat:
        return psettings->SetFloat(name.c_str(), qv::kSectionGraphics, std::strtof(value.c_str(), &pszEnd));
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    uint32_t cFrame = kcFrameDefault;
    std::string outDir;
    std::vector<std::string> akeys;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            PrintUsage(stdout);
            return 0;
        }
        if (arg == "--frames" && i + 1 < argc) {
            cFrame = uint32_t(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--out" && i + 1 < argc) {
            outDir = argv[++i];
        } else if (arg.find('=') != std::string::npos) {
            akeys.push_back(arg);
        } else {
            PrintUsage(stderr);
            return kExitUsage;
        }
    }
    if (!outDir.empty()) {
        mkdir(outDir.c_str(), 0755);
        setenv("QUILLMARCH_PRESENT_DUMP", outDir.c_str(), 1);
    }

    qv::CreateServices();
    qv::IQvApp *papp = qv::GetApp();
    qv::SQvStartupConfig config;
    config.commandLine = "-nolauncher";
    config.registryKey = kszRegistryKey;
    config.productPath = kwszProductPath;
    papp->SetStartupConfig(config);
    int result = kExitFailed;
    if (!qv::PreInitApp(&config, nullptr)) {
        std::fprintf(stderr, "presenttest: the platform start-up failed\n");
    } else {
        qv::IQvSettings *psettings = qv::GetSettings();
        bool fKeysOk = true;
        for (const std::string &key : akeys) {
            if (!FStoreKey(psettings, key)) {
                std::fprintf(stderr, "presenttest: unknown or empty graphics key: %s\n", key.c_str());
                fKeysOk = false;
            }
        }
        psettings->SetBool("FirstRun", qv::kSectionRoot, false);
        qv::IQvD3D *pd3d = qv::GetD3D();
        if (fKeysOk && papp->Init() && papp->CreateGameWindow(nullptr, qv::kWindowModeShow)) {
            InitMainGpuQueue(&g_queuem, pd3d->PD3D12Device());
            g_device.Init();
            uint32_t cPresented = 0;
            for (uint32_t i = 0; i < cFrame; ++i) {
                if (d3d12::CResource *pimage = pd3d->PGameImage(0))
                    FillTestPattern(pimage);
                cPresented += g_presenttarget.Present();
            }
            std::printf("presenttest: %u of %u frames presented\n", cPresented, cFrame);
            result = cPresented == cFrame ? 0 : kExitFailed;
        } else if (fKeysOk) {
            std::fprintf(stderr, "presenttest: the game window or its swap chain could not be made\n");
        } else {
            result = kExitUsage;
        }
        papp->Shutdown();
    }
    g_presenttarget.Reset();
    g_queuem.Reset();
    g_device.ReleaseDevice();
    qv::DestroyServices();
    return result;
}
