#include "ne/gfx/gpudevice.h"
#include "ne/gfx/gpuresource.h"
#include "ne/reflect/loadhooks.h"
#include "ne/render/shader.h"
#include "tests/support/loadhook.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

struct SMaterial : SShader
{
    explicit SMaterial(const void *pv, int32_t cb)
    {
        m_cid = kcidShader;
        m_pvConstant = pv;
        m_cbConstant = cb;
    }
};

} // namespace

TEST(ShaderLink, MaterialsWithEqualConstantBytesShareOneGpuBuffer)
{
    const float aflA[6] = {1, 2, 3, 4, 5, 6};
    const float aflA2[6] = {1, 2, 3, 4, 5, 6}; // equal bytes elsewhere in memory
    const float aflB[6] = {1, 2, 3, 4, 5, 7};
    SMaterial a(aflA, sizeof(aflA)), a2(aflA2, sizeof(aflA2)), b(aflB, sizeof(aflB));
    const int cShared = CSharedShaderConstantBuffers();
    for (SMaterial *p : {&a, &a2, &b})
        RunHook(p, kslotPostLoad);
    EXPECT_EQ(CSharedShaderConstantBuffers(), cShared + 2);
    EXPECT_EQ(a.m_rangeConstant.m_idBuffer, a2.m_rangeConstant.m_idBuffer);
    EXPECT_EQ(a.m_rangeConstant.Key64(), a2.m_rangeConstant.Key64());
    EXPECT_NE(a.m_rangeConstant.m_idBuffer, b.m_rangeConstant.m_idBuffer);
    EXPECT_EQ(a.m_rangeConstant.CountOrSize(), sizeof(aflA));

    // The buffer holds the bytes at the range's address.
    const CGpuResource *pres = g_device.PBufferById(b.m_rangeConstant.m_idBuffer);
    ASSERT_NE(pres, nullptr);
    EXPECT_EQ(b.m_rangeConstant.Address(), g_device.GpuAddressOf(pres));
    EXPECT_EQ(std::memcmp(pres->PbContents(), aflB, sizeof(aflB)), 0);

    // Unlinking keeps the shared buffer for the next material with those bytes.
    RunHook(&a, kslotDeactivate);
    SMaterial a3(aflA, sizeof(aflA));
    RunHook(&a3, kslotPostLoad);
    EXPECT_EQ(a3.m_rangeConstant.m_idBuffer, a2.m_rangeConstant.m_idBuffer);
    for (SMaterial *p : {&a2, &b, &a3})
        RunHook(p, kslotDeactivate);
}

TEST(ShaderLink, MaterialWithoutConstantBytesGetsTheEmptyRange)
{
    const uint8_t ab[4] = {1, 2, 3, 4};
    const int cShared = CSharedShaderConstantBuffers();
    // None, a null pointer and a negative length from a damaged pack.
    SMaterial aNone[] = {SMaterial(ab, 0), SMaterial(nullptr, 16), SMaterial(ab, -4)};
    for (SMaterial &m : aNone) {
        m.m_rangeConstant.Set(0x1234, 4); // stale bytes in the pack image
        RunHook(&m, kslotPostLoad);
        EXPECT_EQ(m.m_rangeConstant.Address(), 0u);
        EXPECT_EQ(m.m_rangeConstant.m_idBuffer, -1);
        RunHook(&m, kslotDeactivate);
    }
    EXPECT_EQ(CSharedShaderConstantBuffers(), cShared);
}
