#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Stand-in for the drawing interface and module resources on a headless host. Objects keep
// their real state (a bitmap its size, a font its height and weight, a device context what is
// selected into it) but nothing is drawn. Text has fixed metrics: every character is half the
// font's height wide and a line is the height high, so layouts can be computed and tested.
//
// Resources: the system module (null) holds the predefined icons and cursors; a program
// registers the bitmaps, icons, cursors and binary blobs of its own modules, as its resource
// script would. Any thread; one lock guards the objects.
namespace gdi {

struct SObject;
using HGdiObj = SObject *;
using HBitmap = SObject *;
using HFont = SObject *;
using HImage = SObject *; // icons and cursors
struct SDc;
using HDc = SDc *;
struct SFontResource;
using HFontResource = SFontResource *;

struct SRect
{
    int32_t left, top, right, bottom;
};

enum class ResourceKind : uint8_t
{
    Bitmap,
    Icon,
    Cursor,
    Binary,
};

// Predefined resources of the system module.
constexpr int32_t kidArrow = 32512;      // the arrow cursor, or the application icon
constexpr int32_t kidErrorIcon = 32513;  // the error icon
constexpr int32_t kidHandCursor = 32649; // the hand cursor

constexpr uint32_t kErrorResourceNotFound = 1814;
constexpr uint32_t kErrorInvalidHandle = 6;
uint32_t GetLastError();

// A module's resource (replaces an earlier one of the same module, id and kind).
void RegisterResource(void *pvModule, int32_t id, ResourceKind kind, int32_t cx, int32_t cy);
void UnregisterResource(void *pvModule, int32_t id, ResourceKind kind);
bool FHasResource(void *pvModule, int32_t id, ResourceKind kind);

// Loads: null (last error set) when the module has no such resource.
HBitmap LoadBitmap(void *pvModule, int32_t id);
// Icons and cursors; cx, cy 0 take the resource's own size.
HImage LoadImage(void *pvModule, int32_t id, ResourceKind kind, int32_t cx, int32_t cy);
// A binary resource added as a private font; null without one.
HFontResource AddFontMemResource(void *pvModule, int32_t id);
bool RemoveFontMemResource(HFontResource h);

struct SBitmapHeader
{
    int32_t width, height;
};
bool GetObject(HBitmap hbm, SBitmapHeader *pheader);
bool GetImageSize(HImage himage, int32_t *pcx, int32_t *pcy);
bool DeleteObject(HGdiObj hobj);
bool DestroyImage(HImage himage);

// Device contexts. The screen's dots per inch are 96 unless a test sets another value.
constexpr int32_t kLogPixelsX = 88;
constexpr int32_t kLogPixelsY = 90;
HDc GetDC(const void *pvWindow); // null window: the screen
bool ReleaseDC(const void *pvWindow, HDc hdc);
HDc CreateCompatibleDC(HDc hdc);
bool DeleteDC(HDc hdc);
int32_t GetDeviceCaps(HDc hdc, int32_t index);
void SetScreenDpiForTest(int32_t dpiX, int32_t dpiY);
HBitmap CreateCompatibleBitmap(HDc hdc, int32_t cx, int32_t cy);
// The previously selected object of that kind.
HGdiObj SelectObject(HDc hdc, HGdiObj hobj);

constexpr int32_t kFwBold = 700;
HFont CreateFont(int32_t height, int32_t weight, int32_t quality, const std::u16string &face);
bool GetFontFace(HFont hfont, std::u16string *pface);

constexpr uint32_t kDtSingleLine = 0x0020;
constexpr uint32_t kDtCalcRect = 0x0400;
constexpr uint32_t kDtNoClip = 0x0100;
// With kDtCalcRect: sets the rectangle's right and bottom to the text's extent; returns the
// text's height. The selected font decides the metrics (height 16 without one).
int32_t DrawText(HDc hdc, const std::u16string &text, SRect *prc, uint32_t format);
uint32_t SetTextColor(HDc hdc, uint32_t rgb);

constexpr int32_t kHalftone = 4;
int32_t SetStretchBltMode(HDc hdc, int32_t mode);
bool BitBlt(HDc hdcDest, int32_t x, int32_t y, int32_t cx, int32_t cy, HDc hdcSrc, int32_t xSrc,
            int32_t ySrc);
bool StretchBlt(HDc hdcDest, int32_t x, int32_t y, int32_t cx, int32_t cy, HDc hdcSrc, int32_t xSrc,
                int32_t ySrc, int32_t cxSrc, int32_t cySrc);

// Test seam: the copies between contexts since the last reset.
struct SBlit
{
    bool fStretched;
    int32_t stretchMode; // of the destination when it was made
    int32_t cx, cy;
};
std::vector<SBlit> Blits();
void ResetBlits();
// Live objects and contexts, to find leaks.
int32_t LiveObjectCount();

} // namespace gdi
