#include "ne/render/renderview.h"

namespace {

constexpr int kstageMainView = 3;
constexpr int kstageOtherView = 2;

} // namespace

void CRenderView::Prepare()
{
    ++m_cPrepare;
}

void CRenderView::RunStage(int stage)
{
    m_stageLast = stage;
}

void CRenderView::Finish()
{
    ++m_cFinish;
}

void CRenderView::FinishFrame()
{
    std::lock_guard<std::mutex> lock(m_mutexPacket);
    m_apacket.clear();
    m_ppacketFirst = nullptr;
    m_ppacketLast = nullptr;
    m_cPrepare = 0;
    m_stageLast = -1;
    m_cFinish = 0;
}

int RenderStageOfViewKind(int32_t viewKind)
{
    return viewKind == 0 ? kstageMainView : kstageOtherView;
}

void RecordViewPasses(CRenderView *prview)
{
    if (prview)
        ++prview->m_cPassesRecorded;
}
