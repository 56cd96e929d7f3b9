#include "ne/file/objrefstack.h"

#include "ne/object/so.h"

namespace {

CLo *PloFirstChild(CLo *plo)
{
    return FIsSo(plo) ? static_cast<CSo *>(plo)->m_lolistChild.m_ploFirst : nullptr;
}

} // namespace

void CObjRefStack::Push(CLo *plo)
{
    if (m_cplo >= s_cploInline)
        m_aploDeep.push_back(plo);
    else
        m_aplo[m_cplo] = plo;
    ++m_cplo;
}

void CObjRefStack::Pop()
{
    --m_cplo;
    if (m_cplo >= s_cploInline)
        m_aploDeep.pop_back();
}

void CObjRefStack::PushFirstDescendants(CLo *plo)
{
    Push(plo);
    while (CLo *ploChild = PloFirstChild(PTop()))
        Push(ploChild);
}

void CObjRefStack::Init(CLo *ploRoot)
{
    m_aploDeep.clear();
    m_cplo = 0;
    if (ploRoot)
        Push(ploRoot);
}

CLo *CObjRefStack::PNext()
{
    if (m_cplo == 0)
        return nullptr;
    CLo *plo = PTop();
    if (!plo)
        return nullptr;
    if (CLo *ploChild = PloFirstChild(plo)) {
        Push(ploChild);
        return plo;
    }
    // Climb until an entry below the root has a sibling; the root's own
    // siblings are not part of its tree.
    while (m_cplo > 1) {
        CLo *ploNext = PTop()->m_linkSibling.m_ploNext;
        Pop();
        if (ploNext) {
            Push(ploNext);
            return plo;
        }
    }
    m_cplo = 0;
    m_aploDeep.clear();
    return plo;
}

void CObjRefStack::InitPostOrder(CLo *ploRoot)
{
    m_aploDeep.clear();
    m_cplo = 0;
    if (ploRoot)
        PushFirstDescendants(ploRoot);
}

CLo *CObjRefStack::PNextPostOrder()
{
    if (m_cplo == 0)
        return nullptr;
    CLo *plo = PTop();
    if (!plo)
        return nullptr;
    if (m_cplo == 1) {
        m_cplo = 0;
        return plo;
    }
    Pop();
    if (CLo *ploNext = plo->m_linkSibling.m_ploNext)
        PushFirstDescendants(ploNext);
    return plo;
}
