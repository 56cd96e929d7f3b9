#include "ne/anim/animswitchdata.h"
#include "ne/btree/stunanimationmapdata.h"
#include "ne/core/hashname.h"
#include "ne/gadget/gadgetdata.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/loadhooks.h"
#include "tests/support/loadhook.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A condition program holding one int literal that names a class, pending until its
// definition's load hook resolves it.
struct SPendingCondition
{
    explicit SPendingCondition(const char *pszName)
    {
        fixup.hash = uint64_t(HashName(pszName));
        fixup.ibLiteral = 4;
        fixup.bDefault = 0;
    }

    void Attach(SExprCode *pcode)
    {
        pcode->pbProgram = ab;
        pcode->cbProgram = sizeof(ab);
        pcode->afixup = &fixup;
        pcode->cfixup = 1;
    }

    int32_t Literal() const
    {
        int32_t value;
        std::memcpy(&value, ab + 4, 4);
        return value;
    }

    uint8_t ab[8] = {1, 0, 0, 0, 0x55, 0x55, 0x55, 0x55};
    SExprEnumFixup fixup = {};
};

struct SHookCase
{
    const char *pszCase;
    int32_t cid;
    // Attaches the two conditions to the definition's two tables that the hook resolves.
    std::function<void(SLoadable *, SExprCode *[2])> attach;
};

// Each definition's load hook turns the class names pending in its conditions into class ids,
// once, and forgets the pending lists. The wounded-NPC switch definition uses its parent's hook.
TEST(ConditionHooks, ActivateResolvesPendingClassNamesOfEveryTable)
{
    SAvailabilityRule rule;
    SSwitchCondition cond;
    SStunResponseEntry response;
    SStunKindEntry kind;
    SAbilityEntry ability;
    SAbilityFilter filter;
    SAbilityTransition transition;
    auto attachSwitch = [&](SLoadable *pload, SExprCode *apcode[2]) {
        auto *pdata = static_cast<SAnimSwitchData *>(pload);
        pdata->m_rules = {&rule, 1};
        pdata->m_conditions = {&cond, 1};
        apcode[0] = &rule.m_cond;
        apcode[1] = &cond.m_cond;
    };
    const SHookCase acase[] = {
        {"switch", kcidAnimSwitchData, attachSwitch},
        {"wounded switch", kcidAnimNpcWoundedData, attachSwitch},
        {"stun map", kcidStunAnimationMapData,
         [&](SLoadable *pload, SExprCode *apcode[2]) {
             auto *pdata = static_cast<SStunAnimationMapData *>(pload);
             pdata->m_aresponse = &response;
             pdata->m_cresponse = 1;
             pdata->m_akind = &kind;
             pdata->m_ckind = 1;
             apcode[0] = &response.m_cond;
             apcode[1] = &kind.m_cond;
         }},
        {"gadget abilities and filters", kcidGadgetData,
         [&](SLoadable *pload, SExprCode *apcode[2]) {
             auto *pdata = static_cast<SGadgetData *>(pload);
             pdata->m_abilities = {&ability, 1};
             pdata->m_filters = {&filter, 1};
             apcode[0] = &ability.m_cond;
             apcode[1] = &filter.m_cond;
         }},
        {"gadget transitions", kcidGadgetData,
         [&](SLoadable *pload, SExprCode *apcode[2]) {
             auto *pdata = static_cast<SGadgetData *>(pload);
             pdata->m_transitions = {&transition, 1};
             apcode[0] = &transition.m_cond;
             apcode[1] = nullptr;
         }},
    };
    for (const SHookCase &hc : acase) {
        SCOPED_TRACE(hc.pszCase);
        auto *pload = static_cast<SLoadable *>(PvCreateClassInstance(hc.cid, nullptr));
        ASSERT_NE(pload, nullptr);
        SExprCode *apcode[2] = {};
        hc.attach(pload, apcode);
        SPendingCondition hero("CID_HERO"), unknown("CID_NO_SUCH_CLASS");
        hero.Attach(apcode[0]);
        if (apcode[1])
            unknown.Attach(apcode[1]);

        RunHook(pload, kslotActivate);
        EXPECT_EQ(hero.Literal(), 15);
        EXPECT_EQ(apcode[0]->cfixup, 0);
        EXPECT_EQ(apcode[0]->afixup, nullptr);
        if (apcode[1]) {
            EXPECT_EQ(unknown.Literal(), -1) << "an unknown name takes its default";
            EXPECT_EQ(apcode[1]->cfixup, 0);
        }
        // Loaded again: nothing is pending any more, so the patched value stays.
        hero.ab[4] = 77;
        RunHook(pload, kslotActivate);
        EXPECT_EQ(hero.Literal(), 77);
        g_aclassrec[hc.cid].m_pfnDestroy(pload);
    }
}

} // namespace
