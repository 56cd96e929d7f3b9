#include "ne/core/arena.h"
#include "ne/object/spawncontext.h"
#include "ne/reflect/classrec.h"
#include "ne/reflect/classref.h"
#include "ne/reflect/loadable.h"
#include "ne/script/basic.h"

#include <gtest/gtest.h>

namespace {

constexpr int kcidObject = 2;       // a world object class
constexpr int kcidDefinition = 712; // its definition-data class

void *s_pvArgSeen = nullptr;
int s_object = 0;

void *PvCreateTest(void *pvArg)
{
    s_pvArgSeen = pvArg;
    return &s_object;
}

// Links the two records for the test and puts them back afterwards.
class ClassRefTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_classrecObject = g_aclassrec[kcidObject];
        m_classrecDefinition = g_aclassrec[kcidDefinition];
        g_aclassrec[kcidObject].m_pfnCreate = PvCreateTest;
        g_aclassrec[kcidObject].m_pclassrecLinked = &g_aclassrec[kcidDefinition];
        g_aclassrec[kcidDefinition].m_pclassrecLinked = &g_aclassrec[kcidObject];
        s_pvArgSeen = &m_def;
    }
    void TearDown() override
    {
        g_aclassrec[kcidObject] = m_classrecObject;
        g_aclassrec[kcidDefinition] = m_classrecDefinition;
    }

    SClassRecord m_classrecObject, m_classrecDefinition;
    SLoadable m_def;
};

TEST_F(ClassRefTest, DefinitionCreatesItsObjectThroughTheLinkedFactory)
{
    m_def.m_cid = kcidDefinition;
    CArena arena;
    SSpawnContext ctx;
    ctx.m_parena = &arena;
    EXPECT_EQ(SClassRef::PCreate(&m_def, &ctx), &s_object);
    EXPECT_EQ(s_pvArgSeen, &arena);
    EXPECT_EQ(SClassRef::PCreate(&m_def, nullptr), &s_object);
    EXPECT_EQ(s_pvArgSeen, nullptr); // the default heap
    s_pvArgSeen = &m_def;
    EXPECT_EQ(SClassRef::PvAllocLinked(&m_def, nullptr), &s_object);
    EXPECT_EQ(s_pvArgSeen, nullptr);
}

TEST_F(ClassRefTest, ClassWithoutALinkedFactoryCreatesNothing)
{
    for (int cid : {-1, kcidObject, 700, kcClassRecord}) {
        m_def.m_cid = cid;
        EXPECT_EQ(SClassRef::PCreate(&m_def, nullptr), nullptr) << cid;
    }
    EXPECT_EQ(s_pvArgSeen, &m_def); // no factory ran
    EXPECT_EQ(SClassRef::PvAllocLinked(nullptr, nullptr), nullptr);
}

} // namespace

namespace {

// Records the initialisation a creation through a class reference asks for.
class CInitRecorder : public CBasic, public IClassRefInit
{
public:
    void InitFromClassRef(const SLoadable *pdef, void *pvOwner, CArena *parena) override
    {
        ++m_cInit;
        m_pdef = pdef;
        m_pvOwner = pvOwner;
        m_parena = parena;
    }
    int m_cInit = 0;
    const SLoadable *m_pdef = nullptr;
    void *m_pvOwner = nullptr;
    CArena *m_parena = nullptr;
};

CInitRecorder s_recorder;

void *PvCreateRecorder(void *pvArena)
{
    s_pvArgSeen = pvArena;
    return &s_recorder;
}

} // namespace

TEST_F(ClassRefTest, CreateAndInitInitialisesOnlyWhatItCreated)
{
    g_aclassrec[kcidObject].m_pfnCreate = PvCreateRecorder;
    m_def.m_cid = kcidDefinition;
    CArena arena;
    int owner = 0;
    s_recorder.m_cInit = 0;
    EXPECT_EQ(SClassRef::PCreateAndInit(&m_def, &owner, &arena), &s_recorder);
    EXPECT_EQ(s_pvArgSeen, &arena);
    EXPECT_EQ(s_recorder.m_cInit, 1);
    EXPECT_EQ(s_recorder.m_pdef, &m_def);
    EXPECT_EQ(s_recorder.m_pvOwner, &owner);
    EXPECT_EQ(s_recorder.m_parena, &arena);

    m_def.m_cid = kcidObject; // not a definition: nothing is created
    EXPECT_EQ(SClassRef::PCreateAndInit(&m_def, &owner, &arena), nullptr);
    EXPECT_EQ(s_recorder.m_cInit, 1);
}
