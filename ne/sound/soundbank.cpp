#include "ne/sound/soundbank.h"

#include "extern/standin/soundengine/soundengine.h"
#include "ne/reflect/classfactory.h"

QM_DEFINE_DATA_FACTORY(SSoundBankData, kcidSoundBankData)

void SSoundBankData::SoundBankLoaded(SLoadable *pload)
{
    auto *pbank = static_cast<SSoundBankData *>(pload);
    if (!pbank->m_pvData)
        return;
    uint32_t idBank = 0;
    if (sndeng::LoadBankMemoryView(pbank->m_pvData, pbank->m_cbData, &idBank) == sndeng::kResultSuccess)
        pbank->m_idBank = idBank;
}

void SSoundBankData::SoundBankUnloading(SLoadable *pload)
{
    auto *pbank = static_cast<SSoundBankData *>(pload);
    if (!pbank->m_pvData || pbank->m_idBank == 0)
        return;
    sndeng::UnloadBank(pbank->m_idBank, pbank->m_pvData);
    pbank->m_idBank = 0;
}
