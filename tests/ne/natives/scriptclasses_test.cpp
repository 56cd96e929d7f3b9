#include "ne/core/hashname.h"
#include "ne/core/spreadsheet.h"
#include "ne/natives/event.h"
#include "ne/natives/excelthunk.h"
#include "ne/natives/floatkeys.h"
#include "ne/natives/nativebodies.h"
#include "ne/natives/randomsequence.h"
#include "ne/natives/rendezvous.h"
#include "ne/object/jointthunk.h"
#include "ne/phys/joltobject.h"
#include "ne/reflect/classfactory.h"
#include "ne/script/splicestruct.h"
#include "ne/script/splicethread.h"
#include "ne/world/flockvolume.h"
#include "tests/ne/natives/nativeharness.h"
#include "tests/support/symbolprops.h"
#include "tests/support/temphome.h"

#include <cfloat>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

void FloatKeysEvaluateNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied);
void EventSignalNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied);
void ExcelBeginRowNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied);
void ExcelBeginWorksheetNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied);
void ExcelEndWorkbookNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied);
void RandomSequenceResetNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied);
void JoltObjectTriggerJoltNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied);

namespace {

struct SKey
{
    float g, t;
    int32_t grf;
    float dtin, dtout;
};

// A curve with Hermite keys made from key structs, as SET_BEZIER_KEYS gets them.
void SetBezierKeys(CFloatKeys *pkeys, const std::vector<SKey> &arykey)
{
    const SSpliceStructDesc *pdesc = PSpliceStructDescFromHash(uint64_t(HashName("SBezierKeyFloat")));
    std::vector<CSpliceStruct *> arystruct;
    for (const SKey &key : arykey) {
        // Fields in layout order: m_g, m_t, m_grfbzkt, m_dtin, m_dtout.
        const void *const apv[] = {&key.g, &key.t, &key.grf, &key.dtin, &key.dtout};
        CSpliceStruct *pstruct = CSpliceStruct::PNew(pdesc, apv);
        pstruct->Retain();
        arystruct.push_back(pstruct);
    }
    pkeys->BezierKeysSet(arystruct.data(), int(arystruct.size()));
    for (CSpliceStruct *pstruct : arystruct)
        pstruct->Release();
}

float EvaluateThroughNative(CFloatKeys *pkeys, float g)
{
    alignas(8) uint8_t ab[8] = {};
    std::memcpy(ab + 4, &g, sizeof(g));
    FloatKeysEvaluateNative(pkeys, ab, 1);
    float gResult;
    std::memcpy(&gResult, ab, sizeof(gResult));
    return gResult;
}

TEST(FloatKeys, EvaluatesNothingOneKeyAndClampedEnds)
{
    auto *pkeys = new CFloatKeys;
    ASSERT_NE(pkeys, nullptr); // fits its slot heap's records
    EXPECT_EQ(EvaluateThroughNative(pkeys, 3.0f), 0.0f);
    SetBezierKeys(pkeys, {{1.0f, 7.0f, 0, 0, 0}});
    for (const float g : {-5.0f, 1.0f, 9.0f})
        EXPECT_EQ(EvaluateThroughNative(pkeys, g), 7.0f) << g;
    delete pkeys;
}

TEST(FloatKeys, AutomaticSlopesFollowTheKeysAndGivenOnesStay)
{
    CFloatKeys keys;
    // Keys on a straight line get its slope: the curve is the line between them.
    SetBezierKeys(&keys, {{0, 0, 0, 0, 0}, {1, 2, 0, 0, 0}, {3, 6, 0, 0, 0}, {4, 8, 0, 0, 0}});
    // The first key's in slope and the last key's out slope are not the curve's.
    for (int i = 0; i < 4; ++i) {
        if (i < 3) {
            EXPECT_NEAR(keys.m_arykeyHermite[i].m_dtout, 2.0f, 1e-5f) << i;
        }
        if (i > 0) {
            EXPECT_NEAR(keys.m_arykeyHermite[i].m_dtin, 2.0f, 1e-5f) << i;
        }
    }
    EXPECT_NEAR(keys.Evaluate(2.5f), 5.0f, 1e-5f);
    EXPECT_EQ(keys.Evaluate(-1.0f), 0.0f);
    EXPECT_EQ(keys.Evaluate(10.0f), 8.0f);

    // Unequal spacing: the slopes are C2 across the inner key (equal second derivatives).
    SetBezierKeys(&keys, {{0, 0, 0, 0, 0}, {1, 1, 0, 0, 0}, {3, 0, 0, 0, 0}});
    const auto second = [&](float g) {
        constexpr float h = 1e-2f;
        return (keys.Evaluate(g + h) - 2 * keys.Evaluate(g) + keys.Evaluate(g - h)) / (h * h);
    };
    EXPECT_NEAR(second(1.0f - 0.02f), second(1.0f + 0.02f), 0.1f);
    EXPECT_NEAR(second(0.01f), 0.0f, 0.1f); // natural end

    // A key with both slopes given splits the runs and keeps them.
    SetBezierKeys(&keys, {{0, 0, 0, 0, 0}, {1, 1, kgrfbzktBoth, 5.0f, -3.0f}, {2, 0, 0, 0, 0}});
    EXPECT_EQ(keys.m_arykeyHermite[1].m_dtin, 5.0f);
    EXPECT_EQ(keys.m_arykeyHermite[1].m_dtout, -3.0f);
}

TEST(FloatKeys, LinearAndHermiteKeysAreKeptApart)
{
    CFloatKeys keys;
    SetBezierKeys(&keys, {{0, 1, 0, 0, 0}, {1, 3, 0, 0, 0}});
    const SSpliceStructDesc *pdesc = PSpliceStructDescFromHash(uint64_t(HashName("SLinearKeyFloat")));
    const float ag[][2] = {{0.0f, 10.0f}, {2.0f, 20.0f}};
    std::vector<CSpliceStruct *> arystruct;
    for (const auto &a : ag) {
        const int ibG = SLayout::GetFieldOffset(pdesc, uint64_t(HashName("m_g")));
        const int ibT = SLayout::GetFieldOffset(pdesc, uint64_t(HashName("m_t")));
        const void *apv[2];
        apv[ibG < ibT ? 0 : 1] = &a[0];
        apv[ibG < ibT ? 1 : 0] = &a[1];
        arystruct.push_back(CSpliceStruct::PNew(pdesc, apv));
        arystruct.back()->Retain();
    }
    keys.SetLinearKeys(arystruct.data(), 2);
    EXPECT_EQ(keys.Evaluate(1.0f), 15.0f);
    EXPECT_EQ(keys.m_arykeyHermite.C(), 2);
    SetBezierKeys(&keys, {{0, 1, 0, 0, 0}, {1, 3, 0, 0, 0}});
    EXPECT_EQ(keys.m_arykeyLinear.C(), 2);
    EXPECT_NEAR(keys.Evaluate(0.5f), 2.0f, 1e-5f);

    // The math natives make a new curve from the same keys; an omitted list makes an empty one.
    const SListView<CSpliceStruct *> view{arystruct.data(), 2};
    CFloatKeys *pkeysLinear = NativeFloatKeysLinear(nullptr, &view);
    ASSERT_NE(pkeysLinear, nullptr);
    EXPECT_EQ(pkeysLinear->m_kind, CFloatKeys::kkindLinear);
    EXPECT_EQ(pkeysLinear->Evaluate(1.0f), 15.0f);
    delete pkeysLinear;
    const SListView<CSpliceStruct *> viewNone;
    CFloatKeys *pkeysBezier = NativeFloatKeysBezier(nullptr, &viewNone);
    ASSERT_NE(pkeysBezier, nullptr);
    EXPECT_EQ(pkeysBezier->Evaluate(1.0f), 0.0f);
    delete pkeysBezier;
    for (CSpliceStruct *pstruct : arystruct)
        pstruct->Release();
}

TEST(EventAndRendezvous, SignalDefaultsAutoResetAndReadyStates)
{
    CEvent event;
    alignas(8) uint8_t ab[8] = {};
    EventSignalNative(&event, ab, 0);
    EXPECT_TRUE(event.m_fSignaled);
    EXPECT_EQ(event.m_oidSignal, ~uint64_t(0));
    event.Reset();
    event.m_fAutoReset = true;
    event.Signal(9);
    EXPECT_FALSE(event.m_fSignaled);
    EXPECT_EQ(event.m_oidSignal, ~uint64_t(0));
    event.SetClockKind(-1);
    event.SetClockKind(4);
    EXPECT_EQ(event.m_clockk, kclockkEventGame);
    event.SetClockKind(kclockkEventRealTime);
    EXPECT_EQ(event.m_clockk, kclockkEventRealTime);

    for (const int32_t cMax : {0, 1}) {
        CRendezvous rendezvous(cMax);
        rendezvous.Arrive();
        EXPECT_TRUE(rendezvous.FPoll()) << cMax;
    }
}

// The event's script properties, read and written the way a linked pack reaches them.
TEST(EventAndRendezvous, PropertiesReachTheEventsOwnState)
{
    CEvent event;
    EXPECT_TRUE(FWriteProp<bool>(kcidEvent, &event, "AUTO_RESET", true));
    EXPECT_TRUE(FWriteProp<bool>(kcidEvent, &event, "RESUME_IMMEDIATE", true));
    EXPECT_TRUE(event.m_fAutoReset && event.m_fResumeImmediate);
    FWriteProp<bool>(kcidEvent, &event, "IS_SIGNALED", true); // read-only: nothing changes
    EXPECT_FALSE(event.m_fSignaled);
    event.m_fAutoReset = false;
    event.Signal(5);
    EXPECT_TRUE(ReadProp<bool>(kcidEvent, &event, "IS_SIGNALED"));
    EXPECT_FALSE(ReadProp<bool>(kcidEvent, &event, "AUTO_RESET"));

    // The clock kind takes 0..3 only.
    const struct
    {
        int32_t clockkWrite, clockkAfter;
    } acase[] = {{kclockkEventRealTime, kclockkEventRealTime},
                 {4, kclockkEventRealTime},
                 {-1, kclockkEventRealTime},
                 {kclockkEventGameNoPhotoModeOverride, kclockkEventGameNoPhotoModeOverride}};
    for (const auto &c : acase) {
        EXPECT_TRUE(FWriteProp<int32_t>(kcidEvent, &event, "CLOCK_KIND", c.clockkWrite));
        EXPECT_EQ(ReadProp<int32_t>(kcidEvent, &event, "CLOCK_KIND"), c.clockkAfter) << c.clockkWrite;
    }
}

std::string StrFile(const std::string &strPath)
{
    std::ifstream file(strPath, std::ios::binary);
    std::ostringstream oss;
    oss << file.rdbuf();
    return oss.str();
}

TEST(ExcelThunk, RowsHaveNoIndexAndNothingIsWrittenWithoutAWorkbook)
{
    CExcelThunk thunkIdle;
    alignas(8) uint8_t ab[8] = {};
    ExcelBeginWorksheetNative(&thunkIdle, ab, 0);
    ExcelBeginRowNative(&thunkIdle, ab, 0);
    ExcelEndWorkbookNative(&thunkIdle, ab, 0);
    EXPECT_EQ(thunkIdle.m_pwriter, nullptr);

    const std::string strDir = qmtest::MakeTempDir("xlt") + "/export";
    CExcelThunk thunk;
    thunk.m_pwriter = new CExcelXmlWriter;
    ASSERT_TRUE(thunk.m_pwriter->FBeginWorkbook(strDir.c_str(), "t.xml"));
    ExcelBeginWorksheetNative(&thunk, ab, 0);
    ExcelBeginRowNative(&thunk, ab, 0);
    ExcelEndWorkbookNative(&thunk, ab, 0);
    ExcelEndWorkbookNative(&thunk, ab, 0);
    EXPECT_EQ(thunk.m_pwriter, nullptr);
    const std::string str = StrFile(strDir + "/t.xml");
    EXPECT_NE(str.find("ss:Name=\"sheet\""), std::string::npos) << str;
    EXPECT_NE(str.find("<Row"), std::string::npos) << str;
    EXPECT_EQ(str.find("ss:Index"), std::string::npos) << str;
}

TEST(RandomSequence, SeedsRepeatAndEmptyRangesStillDraw)
{
    auto *pa = new CRandomNumberSequence;
    auto *pb = new CRandomNumberSequence;
    ASSERT_TRUE(pa && pb); // fit their slot heap's records
    alignas(8) uint8_t ab[8] = {};
    RandomSequenceResetNative(pa, ab, 0); // the seed defaults to 0: as constructed
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(pa->NRandInRange(0, 1000), pb->NRandInRange(0, 1000));
    pa->Reset(42);
    pb->Reset(42);
    EXPECT_EQ(pa->GRandInRange(2.0f, 2.0f), 2.0f);
    EXPECT_NE(pa->URand(), pb->URand()); // the empty range drew once
    for (int i = 0; i < 100; ++i) {
        const float g = pb->GRandInRange(1.0f, 3.0f);
        EXPECT_TRUE(g >= 1.0f && g < 3.0f) << g;
        const int32_t n = pb->NRandInRange(-2, 2);
        EXPECT_TRUE(n >= -2 && n <= 2) << n;
    }
    delete pa;
    delete pb;
}

TEST(JoltObject, TriggerWithTwoArgumentsBlendsByVelocityAtFullStrengthWithShortFades)
{
    CJoltObject jolt;
    CSo soOwner;
    struct alignas(8) SBlock
    {
        int32_t id;
        CSo *psoOwner;
        uint64_t anid;
        int32_t grfjoltp;
        float ualpha, dtfadein, dtfadeout;
    };
    static_assert(offsetof(SBlock, psoOwner) == 8 && offsetof(SBlock, grfjoltp) == 24 &&
                  offsetof(SBlock, dtfadeout) == 36);
    SBlock block = {7, &soOwner, 5, -9, -9.0f, -9.0f, -9.0f};
    JoltObjectTriggerJoltNative(&jolt, &block, 3);
    EXPECT_EQ(block.grfjoltp, kgrfjoltpBlendUsingVelocity);
    EXPECT_EQ(block.ualpha, 1.0f);
    EXPECT_EQ(block.dtfadein, 0.2f);
    EXPECT_EQ(block.dtfadeout, 0.2f);
    EXPECT_EQ(block.id, -1); // the owner has no jolt animations
    const struct
    {
        CSo *pso;
        uint64_t anid;
        float ualpha;
    } acase[] = {{nullptr, 5, 1.0f}, {&soOwner, ~uint64_t(0), 1.0f}, {&soOwner, 5, 0.0f}};
    for (const auto &c : acase)
        EXPECT_EQ(jolt.JoltTrigger(c.pso, c.anid, 0, c.ualpha, 0.2f, 0.2f), -1);
}

} // namespace

TEST(FlockVolume, RemovingAFactoryKeepsTheOthersInOrderAndStillTracked)
{
    constexpr int32_t kcidBoidFactory = 348;
    CLo *aploFactory[4];
    for (CLo *&plo : aploFactory) {
        plo = static_cast<CLo *>(PvCreateClassInstance(kcidBoidFactory, nullptr));
        ASSERT_NE(plo, nullptr);
    }
    auto *pvolume = static_cast<CFlockVolume *>(PvCreateClassInstance(kcidFlockVolume, nullptr));
    ASSERT_NE(pvolume, nullptr);
    for (int i = 0; i < 3; ++i)
        pvolume->AddBoidFactory(aploFactory[i], i + 1);
    pvolume->AddBoidFactory(aploFactory[0], 9); // already listed: its count stays

    const auto Remove = [&](CLo *ploFactory) {
        CNativeHarness harness(kcidFlockVolume, "REMOVE_BOID_FACTORY");
        harness.Arg(0, ploFactory);
        harness.CallDirect(pvolume);
    };
    Remove(aploFactory[3]); // not listed
    Remove(nullptr);
    EXPECT_EQ(pvolume->m_cfactory, 3);
    Remove(aploFactory[1]);
    ASSERT_EQ(pvolume->m_cfactory, 2);
    EXPECT_EQ(pvolume->m_afactory[0].m_ploFactory, aploFactory[0]);
    EXPECT_EQ(pvolume->m_afactory[0].m_cboid, 1);
    EXPECT_EQ(pvolume->m_afactory[1].m_ploFactory, aploFactory[2]);
    EXPECT_EQ(pvolume->m_afactory[1].m_cboid, 3);

    // The moved entry still lets go when its factory is destroyed.
    DeleteVirtualObject(aploFactory[2]);
    EXPECT_EQ(pvolume->m_afactory[1].m_ploFactory, nullptr);
    DeleteVirtualObject(pvolume);
    for (CLo *plo : {aploFactory[0], aploFactory[1], aploFactory[3]})
        DeleteVirtualObject(plo);
}

TEST(JointThunk, VelocityAtPointIsThePointByTheBonesVelocityMatrix)
{
    auto *pso = new CSo;
    pso->SetLinearVelocity(SVec4{1, 2, 3, 0});
    pso->SetAngularVelocity(SVec4{0, 0, 1, 0});
    CJointThunk joint(pso, 0x1234, 0);
    const auto Velocity = [&](const SVec4 *ppos) {
        CNativeHarness harness(kcidJointThunk, "VELOCITY_AT_POINT");
        if (ppos)
            harness.Arg(0, *ppos);
        harness.CallDirect(&joint);
        return harness.Result<SVec4>();
    };
    const struct
    {
        bool fPos;
        SVec4 pos, vel;
    } acase[] = {
        {false, {}, {1, 2, 3, 0}},           // the default point is the origin, w 1
        {true, {1, 0, 0, 0}, {1, 3, 3, 0}},  // turning about z at 1 rad/s adds y speed 1
        {true, {0, 2, 5, 7}, {-1, 2, 3, 0}}, // w is taken as 1 whatever is given
    };
    for (const auto &c : acase) {
        const SVec4 vel = Velocity(c.fPos ? &c.pos : nullptr);
        EXPECT_NEAR(vel.x, c.vel.x, 1e-5f);
        EXPECT_NEAR(vel.y, c.vel.y, 1e-5f);
        EXPECT_NEAR(vel.z, c.vel.z, 1e-5f);
        EXPECT_NEAR(vel.w, c.vel.w, 1e-5f);
    }
    EXPECT_EQ(ReadProp<CSo *>(kcidJointThunk, &joint, "object"), pso);

    // Without its object the joint moves nowhere.
    delete pso;
    EXPECT_EQ(joint.m_pso, nullptr);
    const SVec4 vel = Velocity(nullptr);
    EXPECT_TRUE(vel.x == 0 && vel.y == 0 && vel.z == 0 && vel.w == 0);
}
