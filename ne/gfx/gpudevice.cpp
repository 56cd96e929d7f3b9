#include "ne/gfx/gpudevice.h"

#include "extern/qvapp/Src/qvd3d.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/standin/d3d12/d3d12.h"
#include "ne/gfx/d3derror.h"
#include "ne/gfx/queuemgr.h"

CGpuDevice g_device;

bool CGpuDevice::Init()
{
    ReleaseDevice();
    qv::IQvD3D *pd3d = qv::GetD3D();
    d3d12::CDevice *pdevice = pd3d ? pd3d->PD3D12Device() : nullptr;
    if (!pdevice)
        return false;
    pdevice->AddRef();
    m_pDevice = pdevice;
    return true;
}

void CGpuDevice::ReleaseDevice()
{
    if (m_pDevice)
        m_pDevice->Release();
    m_pDevice = nullptr;
}

bool FInitGpuBackend()
{
    if (!g_queuem.PQueue(s_queuekGraphics)) {
        qv::LogChannel(kszChannelD3D, "The GPU backend has no main queue to record on.");
        return false;
    }
    if (!g_device.Init()) {
        qv::LogChannel(kszChannelD3D, "The GPU backend has no Direct3D 12 device.");
        return false;
    }
    return true;
}
