#include "ne/render/drawpool.h"

SDrawPool g_drawItemPool{0, kcDrawPoolMax};
SDrawPool g_drawPacketPool{0, kcDrawPoolMax};

int32_t SDrawPool::IReserve(int32_t n)
{
    const int32_t i = m_cUsed.fetch_add(n, std::memory_order_relaxed);
    return i + n > m_cCapacity ? -1 : i;
}
