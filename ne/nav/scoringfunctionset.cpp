#include "ne/nav/scoringfunctionset.h"

#include "ne/reflect/classfactory.h"

QM_DEFINE_OBJECT_FACTORY(CScoringFunctionSet)
QM_DEFINE_DATA_FACTORY(SScoringFunctionSetData, kcidScoringFunctionSetData)

int SScoringFunctionSetData::IndexOfVariable(int32_t id) const
{
    for (int i = 0; i < m_cvardecl; ++i) {
        if (m_avardecl[i].m_id == id)
            return i;
    }
    return -1;
}

const SScoringFunctionSetData *CScoringFunctionSet::PData() const
{
    if (!m_pdata || !FClassIdIsA(m_pdata->m_cid, kcidScoringFunctionSetData))
        return nullptr;
    return static_cast<const SScoringFunctionSetData *>(m_pdata);
}
