#include "extern/standin/d3d12/d3d12.h"
#include "ne/gfx/queuemgr.h"

#include <gtest/gtest.h>

namespace {

// A stand-in device of its own for each test, released with the queue manager.
class QueueManagerTest : public testing::Test
{
protected:
    QueueManagerTest()
    {
        d3d12::Reset();
        void *pv = nullptr;
        EXPECT_EQ(d3d12::D3D12CreateDevice(nullptr, d3d12::kFeatureLevel11_0, d3d12::Iid::Device, &pv),
                  d3d12::kOk);
        m_pdevice = static_cast<d3d12::CDevice *>(pv);
    }
    ~QueueManagerTest() override
    {
        g_queuem.Reset();
        m_queuem.Reset();
        if (m_pdevice)
            m_pdevice->Release();
        d3d12::Reset();
    }

    d3d12::CDevice *m_pdevice = nullptr;
    CQueueManager m_queuem;
};

} // namespace

TEST_F(QueueManagerTest, MainQueueAndFenceExistOnTheDeviceAfterInit)
{
    InitMainGpuQueue(&m_queuem, m_pdevice);
    ASSERT_NE(m_queuem.PQueue(s_queuekGraphics), nullptr);
    ASSERT_NE(m_queuem.PFence(s_queuekGraphics)->m_pD3D12Fence, nullptr);
    EXPECT_EQ(m_queuem.PFence(s_queuekGraphics)->m_fencevalueSignalled, 0u);
    EXPECT_EQ(m_queuem.PFence(s_queuekGraphics)->m_pD3D12Fence->CompletedValue(), 0u);
    // Copy and compute queues come with the submission thread.
    EXPECT_EQ(m_queuem.PQueue(s_queuekCopy), nullptr);
    EXPECT_EQ(m_queuem.PQueue(s_queuekCompute), nullptr);
    EXPECT_EQ(m_queuem.PQueue(s_cQueuek), nullptr);
    EXPECT_EQ(m_queuem.PFence(-1), nullptr);
}

TEST_F(QueueManagerTest, ManagerHoldsItsOwnDeviceReference)
{
    const uint32_t cRef = m_pdevice->AddRef() - 1;
    m_pdevice->Release();
    InitMainGpuQueue(&m_queuem, m_pdevice);
    EXPECT_EQ(m_pdevice->AddRef() - 1, cRef + 1);
    m_pdevice->Release();
    m_queuem.Reset();
    EXPECT_EQ(m_pdevice->AddRef() - 1, cRef);
    m_pdevice->Release();
}

TEST_F(QueueManagerTest, RemovedDeviceLeavesNoQueue)
{
    m_pdevice->Remove(d3d12::kErrDeviceRemoved);
    InitMainGpuQueue(&m_queuem, m_pdevice);
    EXPECT_EQ(m_queuem.PQueue(s_queuekGraphics), nullptr);
    EXPECT_EQ(m_queuem.PFence(s_queuekGraphics)->m_pD3D12Fence, nullptr);
    m_queuem.DrainAndRecycle(); // nothing to drain, nothing to hang on
}

TEST_F(QueueManagerTest, WaitGpuIdleSignalsANewValueAndReturnsOnceReached)
{
    InitMainGpuQueue(&g_queuem, m_pdevice);
    CGpuFence *pfence = g_queuem.PFence(s_queuekGraphics);
    WaitGpuIdle();
    EXPECT_EQ(pfence->m_fencevalueSignalled, 1u);
    EXPECT_GE(pfence->m_pD3D12Fence->CompletedValue(), 1u);
    WaitGpuIdle();
    EXPECT_EQ(pfence->m_fencevalueSignalled, 2u);
    EXPECT_GE(pfence->m_pD3D12Fence->CompletedValue(), 2u);
    EXPECT_EQ(m_pdevice->MisuseCount(), 0u);
}

TEST_F(QueueManagerTest, WaitGpuIdleWithoutQueuesReturns)
{
    g_queuem.Reset();
    WaitGpuIdle();
    EXPECT_EQ(g_queuem.PFence(s_queuekGraphics)->m_fencevalueSignalled, 0u);
}

TEST_F(QueueManagerTest, FenceWaitForAReachedValueReturnsAtOnce)
{
    CGpuFence fence;
    fence.m_fencevalueSignalled = 5;
    ASSERT_TRUE(fence.Create(m_pdevice));
    EXPECT_EQ(fence.m_pD3D12Fence->CompletedValue(), 5u);
    WaitForFenceValue(&fence, 3);
    WaitForFenceValue(&fence, 5);
    fence.Release();
    WaitForFenceValue(&fence, 9); // no fence: nothing to wait for
}
