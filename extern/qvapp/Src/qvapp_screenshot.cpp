#include "extern/qvapp/Src/qvappimpl.h"
#include "extern/qvapp/Src/qvd3d.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvtext.h"
#include "extern/standin/wic/wic.h"
#include "ne/core/platform_time.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace qv {
namespace {

constexpr char kszChannel[] = "QvApp";
constexpr int kcNameAttemptMax = 1000; // screenshots one second can hold
constexpr uint64_t kcNsPerSecond = 1000000000;

void LogHr(const char *pszFormat, wic::HRESULT hr) __attribute__((format(printf, 1, 0)));
void LogHr(const char *pszFormat, wic::HRESULT hr)
{
    LogChannel(kszChannel, pszFormat, unsigned(hr));
}

std::string Narrow(const std::u16string &text)
{
    return WideToMultiByte(text.data(), int(text.size()), kcpUtf8);
}

} // namespace

std::u16string QvAppImpl::ReserveScreenshotPath(const std::u16string &folder, const struct tm &local)
{
    if (folder.empty())
        return {};
    char szStem[32];
    std::snprintf(szStem, sizeof(szStem), "%04d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    const std::string folderNarrow = Narrow(folder);
    for (int i = 0; i < kcNameAttemptMax; ++i) {
        // A second shot within the same second gets a numbered name instead of replacing the first.
        const std::string name =
            i == 0 ? std::string(szStem) + ".png" : std::string(szStem) + "_" + std::to_string(i) + ".png";
        const std::string path = folderNarrow + name;
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            close(fd);
            return MultiByteToWide(path.data(), int(path.size()));
        }
        if (errno != EEXIST)
            return {};
    }
    return {};
}

void QvAppImpl::CaptureScreenshot()
{
    if (IQvD3D *pd3d = GetD3D())
        pd3d->RequestCapture([this](const ScreenshotCallbackParams &frame) { SaveCapturedFrame(frame); });
}

void QvAppImpl::SaveCapturedFrame(const ScreenshotCallbackParams &frame)
{
    const time_t now = time_t(ksd::Platform::WallClockNs() / kcNsPerSecond);
    struct tm local
    {
    };
    localtime_r(&now, &local);
    const std::u16string path = ReserveScreenshotPath(m_screenshotFolder, local);
    if (path.empty()) {
        LogChannel(kszChannel, "No screenshot file could be made in the screenshot folder.");
        return;
    }
    SaveScreenshotPng(path, frame.pvPixels, frame.width, frame.height, frame.rowPitch, frame.dxgiFormat);
}

bool QvAppImpl::SaveScreenshotPng(const std::u16string &path, const void *pvPixels, uint32_t width,
                                  uint32_t height, uint32_t rowPitch, uint32_t dxgiFormat)
{
    wic::HRESULT hr = wic::CoInitialize();
    if (hr != wic::kOk && hr != wic::kFalse) {
        LogHr("Failed to init COM library when saving screenshot to PNG. HRESULT: 0x%X", hr);
        return false;
    }
    bool fOk = false;
    std::unique_ptr<wic::CFactory> pfactory;
    std::unique_ptr<wic::CBitmap> pbitmap;
    std::unique_ptr<wic::CStream> pstream;
    std::unique_ptr<wic::CEncoder> pencoder;
    const wic::PixelFormat format =
        dxgiFormat == kDxgiFormatR10G10B10A2 ? wic::PixelFormat::Rgba1010102 : wic::PixelFormat::Rgba8;
    if ((hr = wic::CreateFactory(&pfactory)) != wic::kOk) {
        LogHr("Failed to init WIC object when saving screenshot to PNG. HRESULT: 0x%X", hr);
    } else if ((hr = pfactory->CreateBitmapFromMemory(width, height, format, rowPitch,
                                                      uint64_t(height) * rowPitch, pvPixels, &pbitmap)) !=
               wic::kOk) {
        LogHr("Failed to create bitmap when saving screenshot to PNG. HRESULT: 0x%X", hr);
    } else if ((hr = pfactory->CreateStream(&pstream)) != wic::kOk ||
               (hr = pstream->InitializeFromFilename(Narrow(path))) != wic::kOk ||
               (hr = pfactory->CreatePngEncoder(&pencoder)) != wic::kOk ||
               (hr = pencoder->Initialize(pstream.get())) != wic::kOk ||
               (hr = pencoder->WriteFrame(*pbitmap)) != wic::kOk || (hr = pencoder->Commit()) != wic::kOk) {
        LogHr("Failed to write the screenshot PNG. HRESULT: 0x%X", hr);
    } else {
        fOk = true;
    }
    pencoder.reset();
    pstream.reset();
    pbitmap.reset();
    pfactory.reset();
    wic::CoUninitialize();
    return fOk;
}

} // namespace qv
