#include "ne/reflect/ctorvalues.h"

#include "ne/core/ary.h"
#include "ne/core/str.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

namespace {

// One pass over the table numbers the fields of each class.
constexpr SCtorField s_afield[] = {
#define CTOR(cid, Name, cidBase)
#define FIELD(fk, value) {ctorfk::fk, int64_t(value), 0.0f},
#define FIELDF(fk, value) {ctorfk::fk, 0, value},
#include "ne/reflect/data/ctorvalues.inc"
#undef CTOR
#undef FIELD
#undef FIELDF
};

struct SCtorRow
{
    int32_t cid;
    int32_t cidBase;
    uint16_t cfield;
};

constexpr SCtorRow s_arow[] = {
#define CTOR(cid, Name, cidBase) {cid, cidBase, 0},
#define FIELD(fk, value)
#define FIELDF(fk, value)
#include "ne/reflect/data/ctorvalues.inc"
#undef CTOR
#undef FIELD
#undef FIELDF
};

// Field counts per row: a FIELD belongs to the CTOR before it.
constexpr uint16_t s_acfield[] = {
#define CTOR(cid, Name, cidBase) 0xffff,
#define FIELD(fk, value) 1,
#define FIELDF(fk, value) 1,
#include "ne/reflect/data/ctorvalues.inc"
#undef CTOR
#undef FIELD
#undef FIELDF
};

constexpr int kcRow = int(std::size(s_arow));

struct SCtorIndex
{
    SCtorClass a[kcRow];
};

constexpr SCtorIndex BuildIndex()
{
    SCtorIndex idx{};
    int irow = -1;
    uint16_t ifield = 0;
    for (uint16_t c : s_acfield) {
        if (c == 0xffff) {
            ++irow;
            idx.a[irow] = {s_arow[irow].cid, s_arow[irow].cidBase, ifield, 0};
        } else {
            ++idx.a[irow].cfield;
            ++ifield;
        }
    }
    return idx;
}

constexpr SCtorIndex s_index = BuildIndex();

constexpr bool FSortedById()
{
    for (int i = 1; i < kcRow; ++i) {
        if (s_index.a[i - 1].cid >= s_index.a[i].cid)
            return false;
    }
    return true;
}
static_assert(FSortedById(), "rows in class id order, one per class");

// Walks the fields of cid, giving each its offset in the block.
template <class F> void ForEachField(const SCtorClass &cls, F &&f)
{
    uint32_t ib = 0;
    for (int i = 0; i < cls.cfield; ++i) {
        const SCtorField &field = s_afield[cls.ifieldFirst + i];
        ib = IbNextCtorField(ib, field.fk);
        f(field, ib);
        ib += CbCtorField(field.fk);
    }
}

// The bytes a field starts with.
void WriteField(const SCtorField &field, unsigned char *pb)
{
    uint32_t cb = CbCtorField(field.fk);
    std::memset(pb, 0, cb);
    switch (field.fk) {
    case ctorfk::I8:
    case ctorfk::FLAG: {
        auto b = uint8_t(field.n);
        std::memcpy(pb, &b, 1);
        break;
    }
    case ctorfk::I16: {
        auto w = uint16_t(field.n);
        std::memcpy(pb, &w, 2);
        break;
    }
    case ctorfk::I32: {
        auto l = int32_t(field.n);
        std::memcpy(pb, &l, 4);
        break;
    }
    case ctorfk::F32:
        std::memcpy(pb, &field.g, 4);
        break;
    case ctorfk::I64:
        std::memcpy(pb, &field.n, 8);
        break;
    case ctorfk::STR:
        new (pb) CStr();
        break;
    case ctorfk::ARY:
        new (pb) CAry<uint8_t>(memk(field.n));
        break;
    default:
        break; // zero, or nothing of ours
    }
}

} // namespace

int CCtorClass()
{
    return kcRow;
}

const SCtorClass &CtorClassAt(int i)
{
    return s_index.a[i];
}

const SCtorField &CtorFieldAt(int i)
{
    return s_afield[i];
}

const SCtorClass *PCtorClass(int32_t cid)
{
    const SCtorClass *pFirst = s_index.a;
    const SCtorClass *pLast = s_index.a + kcRow;
    const SCtorClass *p =
        std::lower_bound(pFirst, pLast, cid, [](const SCtorClass &cls, int32_t c) { return cls.cid < c; });
    return p != pLast && p->cid == cid ? p : nullptr;
}

uint32_t CbCtorFields(int32_t cid)
{
    const SCtorClass *pcls = PCtorClass(cid);
    if (!pcls)
        return 0;
    uint32_t ib = 0;
    ForEachField(*pcls,
                 [&](const SCtorField &field, uint32_t ibField) { ib = ibField + CbCtorField(field.fk); });
    return (ib + 15) / 16 * 16;
}

void ApplyCtorValues(int32_t cid, unsigned char *pb)
{
    const SCtorClass *pcls = PCtorClass(cid);
    if (!pcls || !pb)
        return;
    ForEachField(*pcls, [&](const SCtorField &field, uint32_t ib) { WriteField(field, pb + ib); });
}

void ReleaseCtorValues(int32_t cid, unsigned char *pb)
{
    const SCtorClass *pcls = PCtorClass(cid);
    if (!pcls || !pb)
        return;
    // Members go in reverse order of declaration.
    uint32_t aib[64];
    const SCtorField *apfield[64];
    int c = 0;
    ForEachField(*pcls, [&](const SCtorField &field, uint32_t ib) {
        if (field.fk != ctorfk::STR && field.fk != ctorfk::ARY)
            return;
        if (c < int(std::size(aib))) {
            aib[c] = ib;
            apfield[c] = &field;
            ++c;
        }
    });
    while (c-- > 0) {
        if (apfield[c]->fk == ctorfk::STR)
            std::launder(reinterpret_cast<CStr *>(pb + aib[c]))->~CStr();
        else
            std::launder(reinterpret_cast<CAry<uint8_t> *>(pb + aib[c]))->~CAry();
    }
}

bool FCtorValuesMatch(int32_t cid, const unsigned char *pb)
{
    const SCtorClass *pcls = PCtorClass(cid);
    if (!pcls)
        return true;
    bool fMatch = true;
    ForEachField(*pcls, [&](const SCtorField &field, uint32_t ib) {
        unsigned char ab[32];
        WriteField(field, ab);
        if (std::memcmp(ab, pb + ib, CbCtorField(field.fk)) != 0)
            fMatch = false;
    });
    return fMatch;
}
