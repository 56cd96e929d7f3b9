#include "extern/standin/gdi/gdi.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

namespace gdi {

enum class ObjectKind : uint8_t
{
    Bitmap,
    Font,
    Image,
};

struct SObject
{
    ObjectKind kind = ObjectKind::Bitmap;
    int32_t cx = 0, cy = 0; // bitmaps and images
    int32_t height = 0;     // fonts
    int32_t weight = 0;
    std::u16string face;
};

struct SDc
{
    HGdiObj hbitmap = nullptr;
    HGdiObj hfont = nullptr;
    int32_t stretchMode = 1;
    uint32_t textColor = 0;
};

struct SFontResource
{
    int32_t id;
};

namespace {

constexpr int32_t kDpiDefault = 96;
constexpr int32_t kcyDefaultFont = 16;
constexpr int32_t kcxSystemIcon = 32;

struct SResource
{
    int32_t cx, cy;
};
using ResourceKey = std::tuple<const void *, int32_t, ResourceKind>;

struct SState
{
    std::mutex lock;
    std::map<ResourceKey, SResource> resources;
    std::set<const void *> live; // objects, contexts and font resources
    int32_t dpiX = kDpiDefault, dpiY = kDpiDefault;
    std::vector<SBlit> blits;
};

SState &State()
{
    static SState *ps = new SState; // never destroyed: objects may be freed during exit
    return *ps;
}

thread_local uint32_t t_lastError = 0;

bool FSystemResource(int32_t id, ResourceKind kind)
{
    switch (kind) {
    case ResourceKind::Icon:
        return id == kidArrow || id == kidErrorIcon;
    case ResourceKind::Cursor:
        return id == kidArrow || id == kidHandCursor;
    default:
        return false;
    }
}

// The resource's size; false (last error set) when there is none. The lock is held.
bool FFindLocked(SState &s, const void *pvModule, int32_t id, ResourceKind kind, SResource *pres)
{
    if (!pvModule && FSystemResource(id, kind)) {
        *pres = SResource{kcxSystemIcon, kcxSystemIcon};
        return true;
    }
    const auto it = s.resources.find(ResourceKey{pvModule, id, kind});
    if (it == s.resources.end()) {
        t_lastError = kErrorResourceNotFound;
        return false;
    }
    *pres = it->second;
    return true;
}

SObject MakeObject(ObjectKind kind, int32_t cx, int32_t cy)
{
    SObject obj;
    obj.kind = kind;
    obj.cx = cx;
    obj.cy = cy;
    return obj;
}

SObject *PNewLocked(SState &s, SObject obj)
{
    SObject *p = new SObject(std::move(obj));
    s.live.insert(p);
    return p;
}

bool FLiveLocked(SState &s, const void *pv)
{
    if (pv && s.live.count(pv))
        return true;
    t_lastError = kErrorInvalidHandle;
    return false;
}

} // namespace

uint32_t GetLastError()
{
    return t_lastError;
}

void RegisterResource(void *pvModule, int32_t id, ResourceKind kind, int32_t cx, int32_t cy)
{
    SState &s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.resources[ResourceKey{pvModule, id, kind}] = SResource{cx, cy};
}

void UnregisterResource(void *pvModule, int32_t id, ResourceKind kind)
{
    SState &s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.resources.erase(ResourceKey{pvModule, id, kind});
}

bool FHasResource(void *pvModule, int32_t id, ResourceKind kind)
{
    SState &s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    SResource res{};
    return FFindLocked(s, pvModule, id, kind, &res);
}

HBitmap LoadBitmap(void *pvModule, int32_t id)
{
    SState &s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    SResource res{};
    if (!FFindLocked(s, pvModule, id, ResourceKind::Bitmap, &res))
        return nullptr;
    return PNewLocked(s, MakeObject(ObjectKind::Bitmap, res.cx, res.cy));
}

HImage LoadImage(void *pvModule, int32_t id, ResourceKind kind, int32_t cx, int32_t cy)
{
    SState &s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    SResource res{};
    if ((kind != ResourceKind::Icon && kind != ResourceKind::Cursor) ||
        !FFindLocked(s, pvModule, id, kind, &res))
        return nullptr;
    return PNewLocked(s, MakeObject(ObjectKind::Image, cx ? cx : res.cx, cy ? cy : res.cy));
}

HFontResource AddFontMemResource(void *pvModule, int32_t id)
{
    SState &s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    SResource res{};
    if (!FFindLocked(s, pvModule, id, ResourceKind::Binary, &res))
        return nullptr;
    SFontResource *p = new SFontResource{id};
    s.live.insert(p);
    return p;
}

bool RemoveFontMemResource(HFontResource h)
{
    SState &s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!FLiveLocked(s, h))
        return false;
    s.live.erase(h);
    delete h;
    return true;
}

bool GetObject(HBitmap hbm, SBitmapHeader *pheader)
{
    SState &s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!FLiveLocked(s, hbm) || hbm->kind != ObjectKind::Bitmap || !pheader)
        return false;
    *pheader = SBitmapHeader{hbm->cx, hbm->cy};
    return true;
}

bool GetImageSize(HImage himage, int32_t *pcx, int32_t *pcy)
{
    SState &s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!FLiveLocked(s, himage) || himage->kind != ObjectKind::Image)
        return false;
    *pcx = himage->cx;
    *pcy = himage->cy;
    return true;
}

bool DeleteObject(HGdiObj hobj)
{
    SState &s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!FLiveLocked(s, hobj) || hobj->kind == ObjectKind::Image)
        return false;
    s.live.erase(hobj);
    delete hobj;
    return true;
}

bool DestroyImage(HImage himage)
{
    SState &s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!FLiveLocked(s, himage) || himage->kind != ObjectKind::Image)
        return false;
    s.live.erase(himage);
    delete himage;
    return true;
}

HDc GetDC(const void *)
{
    SState &s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    SDc *p = new SDc;
    s.live.insert(p);
    return p;
}

bool ReleaseDC(const void *, HDc hdc)
{
    return DeleteDC(hdc);
}

HDc CreateCompatibleDC(HDc)
{
    return GetDC(nullptr);
}

bool DeleteDC(HDc hdc)
{
    SState &s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!FLiveLocked(s, hdc))
        return false;
    s.live.erase(hdc);
    delete hdc;
    return true;
}

int32_t GetDeviceCaps(HDc, int32_t index)
{
    SState &s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return index == kLogPixelsX ? s.dpiX : index == kLogPixelsY ? s.dpiY : 0;
}

void SetScreenDpiForTest(int32_t dpiX, int32_t dpiY)
{
    SState &s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.dpiX = dpiX > 0 ? dpiX : kDpiDefault;
    s.dpiY = dpiY > 0 ? dpiY : kDpiDefault;
}

HBitmap CreateCompatibleBitmap(HDc, int32_t cx, int32_t cy)
{
    SState &s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return PNewLocked(s, MakeObject(ObjectKind::Bitmap, cx, cy));
}

HGdiObj SelectObject(HDc hdc, HGdiObj hobj)
{
    SState &s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!FLiveLocked(s, hdc) || !FLiveLocked(s, hobj))
        return nullptr;
    HGdiObj &slot = hobj->kind == ObjectKind::Font ? hdc->hfont : hdc->hbitmap;
    HGdiObj prev = slot;
    slot = hobj;
    return prev;
}

HFont CreateFont(int32_t height, int32_t weight, int32_t, const std::u16string &face)
{
    SState &s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    SObject obj = MakeObject(ObjectKind::Font, 0, 0);
    obj.height = height;
    obj.weight = weight;
    obj.face = face;
    return PNewLocked(s, std::move(obj));
}

bool GetFontFace(HFont hfont, std::u16string *pface)
{
    SState &s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!FLiveLocked(s, hfont) || hfont->kind != ObjectKind::Font)
        return false;
    *pface = hfont->face;
    return true;
}

int32_t DrawText(HDc hdc, const std::u16string &text, SRect *prc, uint32_t format)
{
    SState &s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!FLiveLocked(s, hdc) || !prc)
        return 0;
    const bool fFont = hdc->hfont && s.live.count(hdc->hfont);
    const int32_t cy = fFont && hdc->hfont->height ? std::abs(hdc->hfont->height) : kcyDefaultFont;
    if (format & kDtCalcRect) {
        prc->right = prc->left + int32_t(text.size()) * (cy / 2);
        prc->bottom = prc->top + cy;
    }
    return cy;
}

uint32_t SetTextColor(HDc hdc, uint32_t rgb)
{
    SState &s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!FLiveLocked(s, hdc))
        return 0;
    const uint32_t prev = hdc->textColor;
    hdc->textColor = rgb;
    return prev;
}

int32_t SetStretchBltMode(HDc hdc, int32_t mode)
{
    SState &s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!FLiveLocked(s, hdc))
        return 0;
    const int32_t prev = hdc->stretchMode;
    hdc->stretchMode = mode;
    return prev;
}

bool BitBlt(HDc hdcDest, int32_t, int32_t, int32_t cx, int32_t cy, HDc hdcSrc, int32_t, int32_t)
{
    SState &s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!FLiveLocked(s, hdcDest) || !FLiveLocked(s, hdcSrc))
        return false;
    s.blits.push_back(SBlit{false, hdcDest->stretchMode, cx, cy});
    return true;
}

bool StretchBlt(HDc hdcDest, int32_t, int32_t, int32_t cx, int32_t cy, HDc hdcSrc, int32_t, int32_t, int32_t,
                int32_t)
{
    SState &s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!FLiveLocked(s, hdcDest) || !FLiveLocked(s, hdcSrc))
        return false;
    s.blits.push_back(SBlit{true, hdcDest->stretchMode, cx, cy});
    return true;
}

std::vector<SBlit> Blits()
{
    SState &s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.blits;
}

void ResetBlits()
{
    SState &s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.blits.clear();
}

int32_t LiveObjectCount()
{
    SState &s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return int32_t(s.live.size());
}

} // namespace gdi
