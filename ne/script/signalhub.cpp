#include "ne/script/signalhub.h"

#include "ne/core/staticorder.h"

namespace {

constexpr int kcRefInitial = 512;
constexpr int kcRefGrow = 128;
constexpr uint64_t kcbRefAlign = 8;

} // namespace

CSignalHub::CSignalHub()
    : m_slotheapRef(MEMK_SlotHeap, kcRefInitial, kcRefGrow, CSlotHeap::s_cBlockUnbounded,
                    "CSignalListener::SRef", 0, kcbRefAlign, sizeof(CSignalListener::SRef)),
      m_asiglist{}
{
}

CSignalHub g_signalhub QM_INIT_EARLY;
