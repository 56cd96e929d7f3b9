#include "ne/render/fxfile.h"

CFx *SFxFile::PFxForPass(int ipass) const
{
    if (ipass < 0 || ipass >= s_cPass)
        return nullptr;
    const uint8_t ifx = m_aifxForPass[ipass];
    if (ifx == s_ipassNone || ifx >= m_cfx || !m_apfx)
        return nullptr;
    return m_apfx[ifx];
}
