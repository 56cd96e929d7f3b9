#include "ne/render/constantblock.h"
#include "ne/render/fx.h"
#include "ne/render/fxfile.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// A pass answers the technique its table names; a pass without one, a pass outside the table
// and a table entry past the techniques (damaged data) answer null.
TEST(FxFile, PassTableNamesTheTechniqueOfEachPass)
{
    CFx afx[2];
    CFx *apfx[2] = {&afx[0], &afx[1]};
    SFxFile fxfile;
    std::memset(fxfile.m_aifxForPass, SFxFile::s_ipassNone, sizeof fxfile.m_aifxForPass);
    fxfile.m_apfx = apfx;
    fxfile.m_cfx = 2;
    fxfile.m_aifxForPass[0] = 1;
    fxfile.m_aifxForPass[29] = 0;
    fxfile.m_aifxForPass[5] = 2;
    const struct
    {
        int ipass;
        const CFx *pfx;
    } acase[] = {{0, &afx[1]}, {29, &afx[0]}, {1, nullptr}, {5, nullptr}, {30, nullptr}, {-1, nullptr}};
    for (const auto &c : acase)
        EXPECT_EQ(fxfile.PFxForPass(c.ipass), c.pfx) << c.ipass;
}

// Persistent blocks start zeroed on a 256-byte boundary, whatever their size; freeing clears the
// record and leaves the shared empty block alone.
TEST(ConstantBlock, PersistentBlocksAreAlignedZeroedAndFreedOnce)
{
    for (uint32_t cb : {1u, 256u, 300u, 4096u}) {
        SConstantBlock block = AllocConstantBlockPersistent(cb);
        ASSERT_NE(block.pv, nullptr) << cb;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block.pv) % kcbConstantBlockAlign, 0u) << cb;
        EXPECT_EQ(block.gpuva, reinterpret_cast<uintptr_t>(block.pv));
        const uint32_t cbRounded = (cb + 255) / 256 * 256;
        const auto *pb = static_cast<const uint8_t *>(block.pv);
        for (uint32_t i = 0; i < cbRounded; ++i)
            ASSERT_EQ(pb[i], 0) << cb << " " << i;
        FreeConstantBlockPersistent(&block);
        EXPECT_EQ(block.pv, nullptr);
        EXPECT_EQ(block.gpuva, 0u);
    }
    SConstantBlock blockEmpty = EmptyConstantBlock();
    FreeConstantBlockPersistent(&blockEmpty);
    EXPECT_EQ(blockEmpty.pv, nullptr);
    ASSERT_NE(EmptyConstantBlock().pv, nullptr);
    EXPECT_EQ(static_cast<const uint8_t *>(EmptyConstantBlock().pv)[255], 0);
}

} // namespace
