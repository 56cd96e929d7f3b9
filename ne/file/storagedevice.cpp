#include "ne/file/storagedevice.h"

#include "extern/qvapp/Src/qvd3d.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvpaths.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsysteminfo.h"
#include "ne/file/archivemgr.h"
#include "ne/file/dstoragebackend.h"
#include "ne/file/fapath.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

constexpr const char *kpszChannelStorage = "QvStorage";
constexpr int kcchSysPath = 4096;

// The first line of a small text file, trailing blanks removed; empty when unreadable.
std::string FirstLine(const std::string &path)
{
    FILE *pfile = std::fopen(path.c_str(), "r");
    if (!pfile)
        return {};
    char szLine[256] = {};
    if (!std::fgets(szLine, sizeof(szLine), pfile))
        szLine[0] = 0;
    std::fclose(pfile);
    std::string line = szLine;
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    return line;
}

} // namespace

bool FQueryStorageDevice(const char *pszPath, bool *pfSsd, bool *pfNvme, char *pszName, int cchName)
{
    *pfSsd = false;
    *pfNvme = false;
    if (cchName > 0)
        pszName[0] = 0;
    struct stat st;
    if (stat(pszPath, &st) != 0)
        return false;
    // The block device of the file system, then up from a partition to its disk.
    const std::string link =
        "/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    char szDevice[kcchSysPath] = {};
    if (!realpath(link.c_str(), szDevice))
        return false;
    std::string disk = szDevice;
    while (access((disk + "/queue/rotational").c_str(), R_OK) != 0) {
        const size_t ich = disk.rfind('/');
        if (ich == std::string::npos || ich == 0)
            return false;
        disk.resize(ich);
    }
    const std::string rotational = FirstLine(disk + "/queue/rotational");
    if (rotational.empty())
        return false;
    const std::string diskName = disk.substr(disk.rfind('/') + 1);
    std::string model = FirstLine(disk + "/device/model");
    if (model.empty())
        model = diskName;
    *pfSsd = rotational == "0";
    *pfNvme = diskName.rfind("nvme", 0) == 0;
    std::snprintf(pszName, size_t(cchName), "%s", model.c_str());
    return true;
}

void LogStorageDevice()
{
    const CStr strRoot = CArchiveMgr::BuildRoots(kiRootWorkingDir);
    char szHost[kcchFaPath];
    FaPlatformPath(strRoot.Psz(), szHost, sizeof(szHost));
    bool fSsd = false;
    bool fNvme = false;
    char szName[kcchStorageDeviceName + 1] = {};
    const bool fDetermined = FQueryStorageDevice(szHost, &fSsd, &fNvme, szName, sizeof(szName));
    if (fDetermined) {
        qv::LogChannel(kpszChannelStorage, "Detected device at '%s', name '%s', SSD: %s, NVMe: %s",
                       qv::MaskedPath(szHost).c_str(), szName, fSsd ? "Yes" : "No", fNvme ? "Yes" : "No");
        if (qv::IQvSystemInformation *psysinfo =
                qv::FServicesCreated() ? qv::GetSystemInformation() : nullptr) {
            psysinfo->SetString(qv::kSysInfoAssetDiskModel, szName);
            if (fSsd)
                psysinfo->SetString(qv::kSysInfoAssetDiskType, fNvme ? "SSD (NVMe)" : "SSD");
        }
    } else {
        qv::LogChannel(kpszChannelStorage, "Could not determine device type at '%s'",
                       qv::MaskedPath(szHost).c_str());
    }

    qv::IQvD3D *pd3d = qv::FServicesCreated() ? qv::GetD3D() : nullptr;
    if (!pd3d || !pd3d->PD3D12Device())
        return;
    // Without the storage runtime every file and container is read and
    // decompressed on the CPU path; a device that is no SSD gets buffered reads.
    SStorageConfig config;
    config.fForceFileBuffering = fDetermined && !fSsd;
    DStorageBackend *pbackend = PStorageBackend();
    const bool fStarted = pbackend && pbackend->Init(pd3d->PD3D12Device(), config);
    qv::LogChannel(kpszChannelStorage, fStarted ? "DirectStorage initialization succeeded"
                                                : "DirectStorage initialization failed");
}
