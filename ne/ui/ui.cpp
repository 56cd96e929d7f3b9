#include "ne/ui/ui.h"

#include "ne/reflect/classfactory.h"

QM_DEFINE_OBJECT_FACTORY(CUi)

CUi *g_puiMainScreen = nullptr;

void CUi::Open()
{
    if (m_fOpen)
        return;
    m_fOpen = 1;
    OnOpen();
    m_pageState = kPageShown;
    if (!m_fActive) {
        m_fActive = 1;
        OnActivate();
    }
}

void CUi::Close()
{
    if (!m_fOpen)
        return;
    m_fOpen = 0;
    OnClose();
    m_pageState = kPageHidden;
    FinishClose();
}

void CUi::FinishClose()
{
    if (!m_fActive)
        return;
    m_fActive = 0;
    OnDeactivate();
}
