// The reaction condition dialects. Entry order is part of the data format: a function's code
// is 256 + its entry index - the dialect's type count.

#include "ne/script/exprdialect23.h"

#include "ne/anim/shamanflags.h"
#include "ne/character/step.h"
#include "ne/damage/damageinfo.h"
#include "ne/math/vec.h"
#include "ne/profile/playerprofile.h"
#include "ne/script/exprtables.h"

#include <cmath>
#include <iterator>

namespace {

constexpr uint64_t khashBoneHips = 0xf4965128faull; // "c_hips"
constexpr float kflProneAxisZMax = 0.3f;            // a hip x axis tilted up this far is not prone
constexpr float kflProneHeightMax = 60.0f;          // units above the character's position

CStep *Pstep2(CExprContext *pctx)
{
    return static_cast<CExprDialect2Ctx *>(pctx)->m_pstep;
}
CDamageResult *Pdamage2(CExprContext *pctx)
{
    return static_cast<CExprDialect2Ctx *>(pctx)->m_pdamage;
}

bool FArchetypeInSet(const CStep *pstep, int32_t archsk)
{
    return pstep && GetShamansWithFlag(archsk).FIsSet(pstep->m_archetype);
}

// Dialect 2 natives: every question about a missing step or hit answers false.
bool FDamageGadgetInWindow(CExprContext *pctx, int32_t wink, uint64_t id)
{
    CDamageResult *pdamage = Pdamage2(pctx);
    return pdamage && pdamage->info.psoGadget && pdamage->info.psoGadget->GetModelParam(wink, id);
}
bool FHasDamageTag(CExprContext *pctx, uint64_t tag)
{
    return Pdamage2(pctx) && Pdamage2(pctx)->info.FHasTagAt88(tag);
}
bool FHasResultTag(CExprContext *pctx, uint64_t tag)
{
    return Pdamage2(pctx) && Pdamage2(pctx)->FHasTag(tag);
}
bool FStepHasStatusEffects(CExprContext *pctx, int32_t grfsek)
{
    return Pstep2(pctx) && Pstep2(pctx)->FHasStatusEffects(uint32_t(grfsek));
}
bool FStepHasStatusEffect(CExprContext *pctx, int32_t sek)
{
    return FStepHasStatusEffects(pctx, int32_t(CStep::BitOfStatusKind(sek)));
}
// The saved state answers when the step has one.
bool FStepHadStatusEffects(CExprContext *pctx, int32_t grfsek)
{
    const CStep *pstep = Pstep2(pctx);
    if (!pstep)
        return false;
    if (pstep->m_psaved)
        return CStep::FListHasStatusEffects(pstep->m_psaved->astatus, uint32_t(grfsek));
    return pstep->FHasStatusEffects(uint32_t(grfsek));
}
bool FStepHadStatusEffect(CExprContext *pctx, int32_t sek)
{
    return FStepHadStatusEffects(pctx, int32_t(CStep::BitOfStatusKind(sek)));
}
bool FIsDying2(CExprContext *pctx)
{
    return Pstep2(pctx) && Pstep2(pctx)->m_deathState > 1;
}
bool FIsWounded(CExprContext *pctx)
{
    constexpr int32_t kdeathWounded = 2;
    return Pstep2(pctx) && Pstep2(pctx)->m_deathState == kdeathWounded;
}
bool FIsArchk2(CExprContext *pctx, int32_t archk)
{
    return Pstep2(pctx) && Pstep2(pctx)->m_archetype == archk;
}
bool FInArchetypeSet2(CExprContext *pctx, int32_t archsk)
{
    return FArchetypeInSet(Pstep2(pctx), archsk);
}
bool FIsRiding2(CExprContext *pctx)
{
    return Pstep2(pctx) && Pstep2(pctx)->FIsRiding();
}
bool FHasRider2(CExprContext *pctx)
{
    return Pstep2(pctx) && Pstep2(pctx)->PRider();
}
bool FWasDying(CExprContext *pctx)
{
    const CStep *pstep = Pstep2(pctx);
    if (!pstep)
        return false;
    return pstep->m_psaved ? pstep->m_psaved->fDying != 0 : pstep->m_deathState > 1;
}
// Lying down: the hips' x axis not tilted up and the hips low above the character's position.
bool FIsProne(CExprContext *pctx)
{
    const CStep *pstep = Pstep2(pctx);
    if (!pstep)
        return false;
    const int iBone = pstep->GetModelBoneIndex(khashBoneHips);
    if (iBone <= 0)
        return false; // the root, or no skeleton
    const SXform &mat = pstep->PaletteEntry(iBone);
    const SVec4 &axisX = mat.row[0];
    const float flLength = std::sqrt(axisX.x * axisX.x + axisX.y * axisX.y + axisX.z * axisX.z);
    if (flLength > 0.0f && axisX.z / flLength >= kflProneAxisZMax)
        return false;
    return mat.row[3].z - pstep->GetPosWorld().z < kflProneHeightMax;
}
bool FIsInSagewindMode(CExprContext *)
{
    return FIsSagewindMode();
}

// Dialect 3 natives.
CExprDialect3Ctx *Pctx3(CExprContext *pctx)
{
    return static_cast<CExprDialect3Ctx *>(pctx);
}
bool FSubjectInWindow3(CExprContext *pctx, int32_t wink, uint64_t id)
{
    return Pctx3(pctx)->m_pstepSubject && Pctx3(pctx)->m_pstepSubject->GetModelParam(wink, id);
}
bool FOtherInWindow3(CExprContext *pctx, int32_t wink, uint64_t id)
{
    return Pctx3(pctx)->m_pstepOther && Pctx3(pctx)->m_pstepOther->GetModelParam(wink, id);
}
bool FIsArchk3(CExprContext *pctx, int32_t archk)
{
    return Pctx3(pctx)->m_pstepSubject && Pctx3(pctx)->m_pstepSubject->m_archetype == archk;
}
bool FInArchetypeSet3(CExprContext *pctx, int32_t archsk)
{
    return FArchetypeInSet(Pctx3(pctx)->m_pstepSubject, archsk);
}
bool FIsOutk(CExprContext *pctx, int32_t outk)
{
    return outk == Pctx3(pctx)->m_outk;
}

constexpr SExprTypeDesc s_atype2[EXPR2TYPE_Count] = {
    {"Bool", nullptr, nullptr, nullptr, false},
    {"Int", nullptr, nullptr, nullptr, false},
    {"Wink", "WINK", "WINK", nullptr, false},
    {"Oid", nullptr, nullptr, "has_damage_tag", false},
    {"Sek", "SEK", "SEK", "step_has_status_effect", false},
    {"Archk", "ARCHK", "ARCHK", "is_archk", false},
    {"Archsk", "ARCHSK", "ARCHSK", "is_in_archetype_set", false},
    {"Grfsek", "GRFSEK", "FSEK", "step_has_status_effects", false},
};

const CExprBuiltinDesc s_adesc2[] = {
    QM_EXPR_FIRST_TYPE_ENTRIES,
    ExprTypeEntry(EXEVALK_IntLiteral),
    ExprTypeEntry(EXEVALK_IntLiteral),
    ExprTypeEntry(EXEVALK_IntLiteral),
    ExprTypeEntry(EXEVALK_IntLiteral),
    QM_EXPR_AND_OR_NOT_ENTRIES,
    ExprWinkOidEntry("is_in_anim_window", FDamageGadgetInWindow),
    ExprOidEntry("has_damage_tag", FHasDamageTag),
    ExprOidEntry("has_result_tag", FHasResultTag),
    ExprArgEntry<EXPR2TYPE_Sek>("step_has_status_effect", FStepHasStatusEffect),
    ExprArgEntry<EXPR2TYPE_Sek>("step_had_status_effect", FStepHadStatusEffect),
    ExprNoArgEntry("is_dying", FIsDying2),
    ExprNoArgEntry("is_wounded", FIsWounded),
    ExprArgEntry<EXPR2TYPE_Archk>("is_archk", FIsArchk2),
    ExprUnpackOidEntry("unpack_oid"),
    ExprArgEntry<EXPR2TYPE_Archsk>("is_in_archetype_set", FInArchetypeSet2),
    ExprArgEntry<EXPR2TYPE_Grfsek>("step_has_status_effects", FStepHasStatusEffects),
    ExprArgEntry<EXPR2TYPE_Grfsek>("step_had_status_effects", FStepHadStatusEffects),
    ExprNoArgEntry("is_mounted", FIsRiding2),
    ExprNoArgEntry("has_rider", FHasRider2),
    ExprNoArgEntry("was_dying", FWasDying),
    ExprNoArgEntry("is_prone", FIsProne),
    ExprNoArgEntry("is_in_sagewind_mode", FIsInSagewindMode),
};
static_assert(std::size(s_adesc2) == 28);

constexpr SExprTypeDesc s_atype3[EXPR3TYPE_Count] = {
    {"Bool", nullptr, nullptr, nullptr, false},
    {"Int", nullptr, nullptr, nullptr, false},
    {"Wink", "WINK", "WINK", nullptr, false},
    {"Oid", nullptr, nullptr, "is_in_anim_window", true},
    {"Archk", "ARCHK", "ARCHK", "is_archk", false},
    {"Archsk", "ARCHSK", "ARCHSK", "is_in_archetype_set", false},
    {"Outk", "OUTK", "OUTK", "is_outk", false},
};

const CExprBuiltinDesc s_adesc3[] = {
    QM_EXPR_FIRST_TYPE_ENTRIES,
    ExprTypeEntry(EXEVALK_IntLiteral),
    ExprTypeEntry(EXEVALK_IntLiteral),
    ExprTypeEntry(EXEVALK_IntLiteral),
    QM_EXPR_AND_OR_NOT_ENTRIES,
    ExprWinkOidEntry("is_in_anim_window", FSubjectInWindow3),
    ExprWinkOidEntry("is_other_in_anim_window", FOtherInWindow3),
    ExprArgEntry<EXPR3TYPE_Archk>("is_archk", FIsArchk3),
    ExprArgEntry<EXPR3TYPE_Archsk>("is_in_archetype_set", FInArchetypeSet3),
    ExprArgEntry<EXPR3TYPE_Outk>("is_outk", FIsOutk),
    ExprUnpackOidEntry("unpack_oid"),
};
static_assert(std::size(s_adesc3) == 16);

} // namespace

const SExprDialect g_exprdialect2 = {s_adesc2, int32_t(std::size(s_adesc2)), EXPR2TYPE_Count, s_atype2};
const SExprDialect g_exprdialect3 = {s_adesc3, int32_t(std::size(s_adesc3)), EXPR3TYPE_Count, s_atype3};

CExprDialect2Ctx::CExprDialect2Ctx(CStep *pstep, CDamageResult *pdamage)
    : CExprContext(&g_exprdialect2), m_pstep(pstep), m_pdamage(pdamage)
{
}

CExprDialect3Ctx::CExprDialect3Ctx(int32_t outk, CStep *pstepOther, CStep *pstepSubject)
    : CExprContext(&g_exprdialect3), m_outk(outk), m_pstepOther(pstepOther), m_pstepSubject(pstepSubject)
{
}

const char *PszFromExprType2(int32_t type)
{
    return type >= 0 && type < EXPR2TYPE_Count ? s_atype2[type].pszName : "Nil";
}

const char *PszFromExprType3(int32_t type)
{
    return type >= 0 && type < EXPR3TYPE_Count ? s_atype3[type].pszName : "Nil";
}
