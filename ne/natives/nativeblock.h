#pragma once

#include "ne/script/listview.h"
#include "ne/script/splicetype.h"

#include <cstdint>
#include <cstring>

class CBasic;
class CSpliceList;
class CSpliceStruct;
class CStr;

// Four bytes red, green, blue, alpha.
struct SRgba
{
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;
};
static_assert(sizeof(SRgba) == 4);

// What thunks (member and global alike) do with the argument block: read arguments,
// write defaults, store results with the reference rules of their kind. Main thread.
namespace NativeBlock {

template <class T> T Val(const uint8_t *pb)
{
    T t;
    std::memcpy(&t, pb, sizeof(T));
    return t;
}

template <class T> void Put(uint8_t *pb, const T &t)
{
    std::memcpy(pb, &t, sizeof(T));
}

// A 16- or 64-byte slot or a Variant, handed over by reference (slots are aligned to
// their type).
template <class T> const T &Ref(const uint8_t *pb)
{
    return *reinterpret_cast<const T *>(pb);
}

template <class T> T *Out(uint8_t *pb)
{
    return reinterpret_cast<T *>(pb);
}

// The view of the list in the slot; {null, 0} for a nil list.
const void *PvListData(const uint8_t *pb, int32_t *pc);
template <class T> SListView<T> List(const uint8_t *pb)
{
    SListView<T> view;
    view.m_a = static_cast<const T *>(PvListData(pb, &view.m_c));
    return view;
}

// An object result: counted objects gain a reference, weakly held ones register the slot
// in their back-pointer set; the slot's old object is dropped by the same rule.
void StoreObject(uint8_t *pb, CBasic *pbasic);
// An object handed back with a reference of its own: stored as above, then that
// reference is dropped, so the slot's is the only one the call adds.
void StoreObjectCounted(uint8_t *pb, CBasic *pbasic);
// A list result: retained and stored, the old one released; a null list becomes a new
// empty list of the element kind, so a list native never returns nil.
void StoreList(uint8_t *pb, CSpliceList *plist, vark vkElement);
// A struct result: retained and stored, the old one released; null stays null.
void StoreStruct(uint8_t *pb, CSpliceStruct *pstruct);
// A string result: the handle moves into the slot, which takes its own reference.
void StoreString(uint8_t *pb, CStr &&str);

} // namespace NativeBlock

// A new owned list of c elements of kind vk copied from pv (references taken). More
// elements than a list's 16-bit count holds is a script error: null, never a wrapped count.
CSpliceList *PNativeListNew(vark vk, int64_t c, const void *pv);
