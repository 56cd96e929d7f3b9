#include "ne/script/exprdialect1.h"

#include "ne/anim/animset.h"
#include "ne/anim/shamanflags.h"
#include "ne/character/step.h"
#include "ne/gadget/gadgetmgr.h"

#include <iterator>
#include <vector>

namespace {

// Subject predicates and their target twins.
constexpr const char *s_aapszTwin[][2] = {
    {"is_in_anim_window", "target_is_in_anim_window"},
    {"has_status_effect", "target_has_status_effect"},
    {"is_dying", "target_is_dying"},
    {"is_mounted", "target_is_mounted"},
    {"has_rider", "target_has_rider"},
    {"is_archetype", "target_is_archetype"},
    {"is_in_archetype_set", "target_is_in_archetype_set"},
    {"has_status_effects", "target_has_status_effects"},
};
constexpr int32_t kcTwin = int32_t(std::size(s_aapszTwin));

struct STwinCodes
{
    int32_t acodeSubject[kcTwin];
    int32_t acodeTarget[kcTwin];
};

bool FIsStep(const CSo *pso)
{
    return pso && pso->ClassId() >= kcidStep && pso->ClassId() <= kcidStepLast;
}

} // namespace

void CExprDialect1Ctx::InitBase()
{
    m_listSubject = {m_awindowSubject, m_aownerSubject, 0, kcExprWindowMax};
    m_listTarget = {m_awindowTarget, nullptr, 0, kcExprWindowMax};
    m_factsSubject = {0, -1, GetShamanFlags(-1), 0, 0, 0};
    m_factsTarget = m_factsSubject;
    m_difficulty = -1;
    m_fTargetMode = 0;
}

CExprDialect1Ctx::CExprDialect1Ctx() : CExprContext(&g_exprdialect1Single)
{
    InitBase();
}

CExprDialect1Ctx::CExprDialect1Ctx(int32_t difficulty, CSo *psoSubject, CSo *psoTarget)
    : CExprContext(&g_exprdialect1Pair)
{
    InitBase();
    m_difficulty = difficulty;
    GatherAnimWindows(psoSubject, &m_listSubject);
    GatherAnimWindows(psoTarget, &m_listTarget);
    GatherSubjectFacts(FIsStep(psoSubject) ? static_cast<CStep *>(psoSubject) : nullptr, &m_factsSubject);
    GatherSubjectFacts(FIsStep(psoTarget) ? static_cast<CStep *>(psoTarget) : nullptr, &m_factsTarget);
}

void CExprDialect1Ctx::GatherAnimWindows(const CSo *pso, SExprWindowList *plist)
{
    plist->c = 0;
    if (!pso)
        return;
    std::vector<SAnimWindow> awindow;
    pso->SetModelParamBlock(&awindow);
    for (const SAnimWindow &window : awindow) {
        if (plist->c == kcExprWindowMax)
            break;
        plist->awindow[plist->c++] = {window.wink, window.id};
    }
}

void CExprDialect1Ctx::GatherSubjectFacts(const CStep *pstep, SExprCharFacts *pfacts)
{
    if (!pstep) {
        *pfacts = {0, -1, GetShamanFlags(-1), 0, 0, 0};
        return;
    }
    uint32_t grfStatus = 0;
    for (const SStatusEffect &effect : pstep->m_astatus)
        grfStatus |= CStep::BitOfStatusKind(effect.sek);
    pfacts->grfStatus = grfStatus;
    pfacts->archetype = pstep->m_archetype;
    pfacts->grfArchetypeSet = GetShamanFlags(pstep->m_archetype);
    pfacts->fDying = pstep->m_deathState > 1;
    pfacts->fMounted = !pstep->FIsUnmounted();
    pfacts->fHasRider = pstep->PRider() != nullptr;
}

bool CExprDialect1Ctx::FListHasWindow(const SExprWindowList &list, int32_t wink, uint64_t id)
{
    for (int32_t i = 0; i < list.c; ++i) {
        if (list.awindow[i].wink == wink && (id == ~0ull || list.awindow[i].id == id))
            return true;
    }
    return false;
}

int32_t CExprDialect1Ctx::RemapFunction(int32_t code)
{
    if (!m_fTargetMode)
        return code;
    // Built from the table of the first context that compiles in target mode; kept for the
    // life of the process.
    static const STwinCodes s_twins = [this] {
        STwinCodes twins;
        for (int32_t i = 0; i < kcTwin; ++i) {
            twins.acodeSubject[i] = IFindFunction(s_aapszTwin[i][0]);
            twins.acodeTarget[i] = IFindFunction(s_aapszTwin[i][1]);
        }
        return twins;
    }();
    for (int32_t i = 0; i < kcTwin; ++i) {
        if (s_twins.acodeSubject[i] == code)
            return s_twins.acodeTarget[i];
    }
    return code;
}

void CheckExprTarget(CExprContext *pctx, SExprCompileResult *pres, const SExprNode *pnodeArgs, int32_t *ptype,
                     CExprProgram *pprog)
{
    CExprDialect1Ctx *pctx1 = static_cast<CExprDialect1Ctx *>(pctx);
    const uint8_t fTargetModeSaved = pctx1->m_fTargetMode;
    pctx1->m_fTargetMode = 1;
    pctx1->CompileArgs1(pres, pnodeArgs, pprog, EXPR1TYPE_Bool);
    pctx1->m_fTargetMode = fTargetModeSaved;
    *ptype = EXPR1TYPE_Bool;
}
