#include "ne/core/hashname.h"
#include "ne/damage/symbolvalue.h"
#include "ne/file/packlinkmember.h"
#include "ne/object/sodata.h"
#include "ne/reflect/classname.h"
#include "ne/script/splicetype.h"
#include "ne/script/variant.h"
#include "ne/symbols/builtinsymbol.h"
#include "ne/symbols/symbolaccess.h"
#include "ne/world/symbolvalue.h"
#include "tests/support/worldobjects.h"
#include "tests/support/xformexpect.h"

#include <gtest/gtest.h>

namespace {

using SObjectSymbols = SWorldObjectsFixture;

uint64_t H(const char *psz)
{
    return uint64_t(HashName(psz));
}

} // namespace

// Compiled accesses on a live solid object reach the accessors the object
// model binds, through the record its class's list inherits.
TEST_F(SObjectSymbols, TransformAccessesReachTheObject)
{
    CLo *plo = PSpawn(kcidSoData, 7);
    ASSERT_NE(plo, nullptr);
    int32_t cid = plo->ClassId();
    int32_t typePoint = SpliceTypeFromName("Point");

    SSymbolBinding bindWrite = PackLinkBindMember(cid, H("pos"), symacckWrite, typePoint);
    ASSERT_EQ(bindWrite.m_symbindk, symbindkSetter);
    alignas(16) SVec4 posNew{3, 4, 5, 1};
    ASSERT_TRUE(FRunSymbolWrite(bindWrite, plo, &posNew));

    // A read compiled as a member read binds to the getter, the only path.
    SSymbolBinding bindRead = PackLinkBindMember(cid, H("POS"), symacckRead, typePoint);
    ASSERT_EQ(bindRead.m_symbindk, symbindkGetter);
    alignas(16) SVec4 pos{};
    ASSERT_TRUE(FRunSymbolRead(bindRead, plo, &pos, typePoint));
    ExpectNear(pos, SVec4{3, 4, 5, 1});

    // POS_LOCAL has a setter of ours but no getter yet: reads stay unresolved.
    EXPECT_EQ(PackLinkBindMember(cid, H("POS_LOCAL"), symacckGet, typePoint).m_symbindk, symbindkUnresolved);
    EXPECT_EQ(PackLinkBindMember(cid, H("POS_LOCAL"), symacckSet, typePoint).m_symbindk, symbindkSetter);
}

TEST_F(SObjectSymbols, ObjectPropertiesReadAndWriteThroughTheirRecords)
{
    CLo *plo = PSpawn(kcidSoData, 42);
    ASSERT_NE(plo, nullptr);
    const SBuiltinSymbol *psymName = PBuiltinSymbolFind(plo->ClassId(), H("name"), kgrfScopeLink);
    ASSERT_NE(psymName, nullptr);
    CVariant var;
    GetSymbolValue(plo, psymName, &var);
    EXPECT_EQ(var.TypeCode(), kSpliceTypeOid);
    uint64_t oid = 0;
    var.StoreAs(&oid, kSpliceTypeOid);
    EXPECT_EQ(oid, 42u);
    EXPECT_FALSE(SetSymbolValue(plo, psymName, var)); // read-only

    const SBuiltinSymbol *psymRemoved = PBuiltinSymbolFind(plo->ClassId(), H("IS_REMOVED"), kgrfScopeLink);
    ASSERT_NE(psymRemoved, nullptr);
    var.AssignBool(1);
    ASSERT_TRUE(SetSymbolValue(plo, psymRemoved, var));
    EXPECT_TRUE(plo->FRemoved());
    GetSymbolValue(plo, psymRemoved, &var);
    EXPECT_EQ(var.GetInt(), 1);

    // The wispen flag is no business of the object base: a write is taken and it still reads false.
    const SBuiltinSymbol *psymWispen = PBuiltinSymbolFind(plo->ClassId(), H("HAS_WISPEN"), kgrfScopeLink);
    ASSERT_NE(psymWispen, nullptr);
    EXPECT_TRUE(SetSymbolValue(plo, psymWispen, var));
    GetSymbolValue(plo, psymWispen, &var);
    EXPECT_EQ(var.GetInt(), 0);

    // A record whose accessors our code does not have yet is found but stays unbound.
    const SBuiltinSymbol *psymStipple = PBuiltinSymbolFind(plo->ClassId(), H("STIPPLE_ALPHA"), kgrfScopeLink);
    ASSERT_NE(psymStipple, nullptr);
    var.AssignFloat(0.5f);
    EXPECT_FALSE(SetSymbolValue(plo, psymStipple, var));
}

// The transform properties reach their setters and getters by name: headings and Euler angles
// in world space, the velocities of the object's centre, the recent position the link finds
// through its own scope, and the centre of motion.
TEST_F(SObjectSymbols, TransformPropertiesOfTheObjectModelAreBound)
{
    CSo *pso = static_cast<CSo *>(PSpawn(kcidSoData, 9));
    const auto psym = [&](const char *psz) {
        const SBuiltinSymbol *p = PBuiltinSymbolFind(pso->ClassId(), H(psz), kgrfScopeLink);
        EXPECT_NE(p, nullptr) << psz;
        return p;
    };
    CVariant var;
    var.AssignFloat(0.5f);
    ASSERT_TRUE(SetSymbolValue(pso, psym("HEADING"), var));
    EXPECT_NEAR(pso->GetEulerLocal().z, 0.5f, 1e-5f);
    const float aflDegrees[4] = {0, 0, 90, 0};
    var.AssignVector(aflDegrees);
    ASSERT_TRUE(SetSymbolValue(pso, psym("EULER_DEGREES"), var));
    EXPECT_NEAR(pso->GetEulerLocal().z, 1.5707964f, 1e-4f);
    const float aflRadians[4] = {0, 0, -0.25f, 0};
    var.AssignVector(aflRadians);
    ASSERT_TRUE(SetSymbolValue(pso, psym("EULER"), var));
    EXPECT_NEAR(pso->GetEulerLocal().z, -0.25f, 1e-5f);
    ASSERT_TRUE(SetSymbolValue(pso, psym("EULER_LOCAL"), var));

    pso->SetPosLocal(SVec4{2, 0, 0, 0});
    pso->SetLinearVelocity(SVec4{1, 0, 0, 0});
    pso->SetAngularVelocity(SVec4{0, 0, 3, 0});
    int32_t typeVector = SpliceTypeFromName("Vector");
    alignas(16) SVec4 vec{};
    GetSymbolValue(pso, psym("velocity"), &var);
    var.StoreAs(&vec, typeVector);
    ExpectNear(vec, SVec4{1, 0, 0, 0});
    GetSymbolValue(pso, psym("ANGULAR_VELOCITY"), &var);
    var.StoreAs(&vec, typeVector);
    ExpectNear(vec, SVec4{0, 0, 3, 0});
    pso->SetLinearVelocity(g_vecZero);
    pso->SetAngularVelocity(g_vecZero);

    int32_t typePoint = SpliceTypeFromName("Point");
    SSymbolBinding bindRecent = PackLinkBindMember(pso->ClassId(), H("POS_RECENT"), symacckRead, typePoint);
    ASSERT_EQ(bindRecent.m_symbindk, symbindkGetter);
    ASSERT_TRUE(FRunSymbolRead(bindRecent, pso, &vec, typePoint));
    ExpectNear(vec, SVec4{2, 0, 0, 1});

    pso->m_physSet.m_posBodyCenter = SVec4{0, 0, 1, 0};
    var.AssignBool(1);
    ASSERT_TRUE(SetSymbolValue(pso, psym("MOTION_USES_CENTER_OF_MASS"), var));
    ExpectNear(pso->m_posCenterLocal, SVec4{0, 0, 1, 0});
    var.AssignBool(0);
    ASSERT_TRUE(SetSymbolValue(pso, psym("MOTION_USES_CENTER_OF_MASS"), var));
    ExpectNear(pso->m_posCenterLocal, g_vecZero);
}
