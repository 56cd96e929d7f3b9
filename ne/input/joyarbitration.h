#pragma once

#include "ne/input/btnkmap.h"

#include <cstdint>

// Capture and peek arbitration of the controller objects of one player slot. Each object
// carries a priority and two requests; walking the slot from the highest priority down,
// a capture request takes its buttons and controls away from everything below it, while a
// peek request only sees what is still free. Main thread only.

constexpr int kcJoyPerSlot = 64; // controller objects one player slot holds
constexpr int kbitAbscapkFirst = 192;

// 256 bits: three words of button kinds, then one word of abstract analog inputs.
struct SJoyRequest
{
    uint64_t agrfBtnk[3];
    uint64_t grfAbscapk;

    bool FHasBtnk(int32_t btnk) const;
    void SetBtnk(int32_t btnk);
};

struct SJoyMaskSet
{
    SJoyRequest req;
    uint64_t agrfFbtnGranted[2]; // bit = fbtn
    uint32_t grfCapkGranted;     // bit = capk

    bool FHasFbtnGrant(int32_t fbtn) const;
};

// What arbitration reads and writes of one controller object.
struct SJoyArbitration
{
    int32_t joypri;
    int32_t nSeq; // newer objects have larger numbers and win among equal priorities
    SJoyMaskSet setCapture;
    SJoyMaskSet setPeek;
};

// Sets bit b of a request for each btnk b and bit 192 + a for each abscapk a; -1 entries and
// kinds outside the table are skipped.
SJoyRequest BtnkMaskFromList(const int32_t *abtnk, int cbtnk, const int32_t *aabscapk, int cabscapk);

// The controller objects of one player slot, highest (priority, sequence) first.
class CJoySlotList
{
public:
    // Inserts at the ordered place; a 65th object is refused and logged.
    bool FInsert(SJoyArbitration *pjoy);
    // Leaves the list unchanged for an object that is not listed.
    void Remove(SJoyArbitration *pjoy);
    // Grants with the current layout and orientation.
    void Arbitrate() const;

    int Count() const { return m_cjoy; }
    SJoyArbitration *PJoy(int i) const { return m_apjoy[i]; }

private:
    SJoyArbitration *m_apjoy[kcJoyPerSlot] = {};
    int m_cjoy = 0;
};
