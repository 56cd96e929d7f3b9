#include "ne/gadget/gadget.h"

#include <algorithm>

bool CGadget::FOwnsWindowIndex(int32_t iWindow) const
{
    return std::find(m_aiWindow.begin(), m_aiWindow.end(), iWindow) != m_aiWindow.end();
}
