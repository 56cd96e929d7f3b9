#include "ne/core/hashname.h"
#include "ne/file/streamassetquery.h"
#include "ne/file/texman.h"
#include "ne/file/texturestreamprefetch.h"
#include "ne/object/so.h"
#include "ne/render/globset.h"
#include "ne/symbols/builtinsymbol.h"
#include "ne/symbols/symbolaccess.h"
#include "tests/ne/natives/nativeharness.h"

#include <gtest/gtest.h>

namespace {

// A solid object whose model streams, so that adding it shows and counts it.
struct SStreamedSo
{
    STexmanPartGroup group = {};
    STexmanStreamDesc desc = {1, &group, nullptr, 1};
    SGlobSetModel model = {};
    CSo so;

    SStreamedSo()
    {
        model.pstreamdesc = &desc;
        so.m_pModelInstance = CGlobSet::Create(nullptr, &so, 0);
        so.m_pModelInstance->m_pmodel = &model;
    }
    ~SStreamedSo()
    {
        g_texman.RemovePoseInstance(&so);
        CGlobSet::Delete(so.m_pModelInstance);
        so.m_pModelInstance = nullptr;
    }
};

bool FReadBool(CBasic *pbasic, const char *pszName)
{
    const SBuiltinSymbol *psym =
        PBuiltinSymbolFind(kcidStreamAssetQuery, uint64_t(HashName(pszName)), kgrfScopeLink);
    EXPECT_NE(psym, nullptr) << pszName;
    bool f = false;
    if (psym) {
        EXPECT_TRUE(FRunSymbolRead(BindSymbolAccess(psym, symacckRead, psym->m_splicetype), pbasic, &f,
                                   psym->m_splicetype));
    }
    return f;
}

// The add members read the object, the show flag and the levels where the method puts them;
// optional arguments left out count as 0.
TEST(StreamingNatives, QueryMembersReadTheirArgumentsAndStateWhereScriptsPutThem)
{
    SStreamedSo obj;
    CStreamAssetQuery query;
    CNativeHarness add(kcidStreamAssetQuery, "ADD_OBJECT_AND_CHILDREN");
    add.Arg(0, static_cast<CBasic *>(&obj.so));
    add.Arg(1, uint8_t(1));
    add.CallDirect(&query);
    EXPECT_EQ(query.m_aploShown.m_c, 1);
    EXPECT_EQ(obj.so.m_pModelInstance->m_bDisplay & kfDisplayStreamHoldMask, 0x08);

    CNativeHarness photo(kcidStreamAssetQuery, "ADD_PHOTO_FOCUS_AND_CHILDREN");
    photo.Arg(0, static_cast<CBasic *>(&obj.so));
    photo.CallDirect(&query);
    EXPECT_EQ(query.m_aploPinned.m_c, 1);
    EXPECT_EQ(obj.so.m_pModelInstance->m_bDisplay2, 64);

    EXPECT_TRUE(FReadBool(&query, "IS_SATISFIED"));
    EXPECT_FALSE(FReadBool(&query, "IS_TRIGGERED"));
    query.m_fTexturesSatisfied = 0;
    EXPECT_FALSE(FReadBool(&query, "IS_SATISFIED"));
    query.m_fTexturesSatisfied = 1;

    CNativeHarness clear(kcidStreamAssetQuery, "CLEAR");
    clear.CallDirect(&query);
    EXPECT_EQ(query.m_aploShown.m_c, 0);
    EXPECT_EQ(obj.so.m_pModelInstance->m_bDisplay & kfDisplayStreamHoldMask, 0);
    EXPECT_EQ(obj.so.m_pModelInstance->m_bDisplay2, 0);

    // A satisfied query does not trigger; a null spawner spawns nothing.
    CNativeHarness trigger(kcidStreamAssetQuery, "trigger");
    trigger.CallDirect(&query);
    EXPECT_FALSE(query.m_fTriggered);
    CNativeHarness spawn(kcidStreamAssetQuery, "SPAWN_PREFETCH_OBJECT");
    spawn.Arg(0, static_cast<CBasic *>(nullptr));
    spawn.CallDirect(&query);
    EXPECT_EQ(query.PRootPrefetchObject(), nullptr);
}

} // namespace
