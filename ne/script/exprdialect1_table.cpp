// The descriptor tables of the character condition dialect. Entry order is part of the data
// format: a function's code is 256 + its entry index - 9.

#include "ne/profile/playerprofile.h"
#include "ne/script/exprdialect1.h"
#include "ne/script/exprtables.h"

#include <iterator>

namespace {

CExprDialect1Ctx *Pctx1(CExprContext *pctx)
{
    return static_cast<CExprDialect1Ctx *>(pctx);
}

bool FBitOf(uint32_t grf, int32_t k)
{
    return k != -1 && ((grf >> (uint32_t(k) % 32)) & 1) != 0;
}

bool FSubjectInWindow(CExprContext *pctx, int32_t wink, uint64_t id)
{
    return CExprDialect1Ctx::FListHasWindow(Pctx1(pctx)->m_listSubject, wink, id);
}
bool FTargetInWindow(CExprContext *pctx, int32_t wink, uint64_t id)
{
    return CExprDialect1Ctx::FListHasWindow(Pctx1(pctx)->m_listTarget, wink, id);
}
bool FSubjectInWindowByOwner(CExprContext *pctx, int32_t wink, uint64_t id)
{
    return Pctx1(pctx)->FInAnimWindowByOwner(wink, id);
}
bool FHasStatusEffect(CExprContext *pctx, int32_t sek)
{
    return FBitOf(Pctx1(pctx)->m_factsSubject.grfStatus, sek);
}
bool FTargetHasStatusEffect(CExprContext *pctx, int32_t sek)
{
    return FBitOf(Pctx1(pctx)->m_factsTarget.grfStatus, sek);
}
bool FHasStatusEffects(CExprContext *pctx, int32_t grfsek)
{
    return (uint32_t(grfsek) & Pctx1(pctx)->m_factsSubject.grfStatus) != 0;
}
bool FTargetHasStatusEffects(CExprContext *pctx, int32_t grfsek)
{
    return (uint32_t(grfsek) & Pctx1(pctx)->m_factsTarget.grfStatus) != 0;
}
bool FIsDying(CExprContext *pctx)
{
    return Pctx1(pctx)->m_factsSubject.fDying != 0;
}
bool FTargetIsDying(CExprContext *pctx)
{
    return Pctx1(pctx)->m_factsTarget.fDying != 0;
}
bool FIsArchetype(CExprContext *pctx, int32_t archk)
{
    return archk == Pctx1(pctx)->m_factsSubject.archetype;
}
bool FTargetIsArchetype(CExprContext *pctx, int32_t archk)
{
    return archk == Pctx1(pctx)->m_factsTarget.archetype;
}
bool FInArchetypeSet(CExprContext *pctx, int32_t archsk)
{
    return FBitOf(Pctx1(pctx)->m_factsSubject.grfArchetypeSet, archsk);
}
bool FTargetInArchetypeSet(CExprContext *pctx, int32_t archsk)
{
    return FBitOf(Pctx1(pctx)->m_factsTarget.grfArchetypeSet, archsk);
}
bool FIsDifficulty(CExprContext *pctx, int32_t gdk)
{
    return gdk == Pctx1(pctx)->m_difficulty;
}
bool FIsMounted(CExprContext *pctx)
{
    return Pctx1(pctx)->m_factsSubject.fMounted != 0;
}
bool FTargetIsMounted(CExprContext *pctx)
{
    return Pctx1(pctx)->m_factsTarget.fMounted != 0;
}
bool FHasRider(CExprContext *pctx)
{
    return Pctx1(pctx)->m_factsSubject.fHasRider != 0;
}
bool FTargetHasRider(CExprContext *pctx)
{
    return Pctx1(pctx)->m_factsTarget.fHasRider != 0;
}
bool FIsNgPlusActive(CExprContext *)
{
    return FIsSlotNewGamePlus(&g_gamestate);
}

constexpr SExprTypeDesc s_atype1[EXPR1TYPE_Count] = {
    {"Bool", nullptr, nullptr, nullptr, false},
    {"Int", nullptr, nullptr, nullptr, false},
    {"Wink", "WINK", "WINK", nullptr, false},
    {"Oid", nullptr, nullptr, "is_in_anim_window", true},
    {"Gdk", "GDK", "GDK", "is_difficulty", false},
    {"Sek", "SEK", "SEK", "has_status_effect", false},
    {"Archk", "ARCHK", "ARCHK", "is_archetype", false},
    {"Archsk", "ARCHSK", "ARCHSK", "is_in_archetype_set", false},
    {"Grfsek", "GRFSEK", "FSEK", "has_status_effects", false},
};

#define QM_EXPR1_TYPE_ENTRIES                                                                                \
    QM_EXPR_FIRST_TYPE_ENTRIES, ExprTypeEntry(EXEVALK_IntLiteral), ExprTypeEntry(EXEVALK_IntLiteral),        \
        ExprTypeEntry(EXEVALK_IntLiteral), ExprTypeEntry(EXEVALK_IntLiteral),                                \
        ExprTypeEntry(EXEVALK_IntLiteral)

#define QM_EXPR1_BOOL_ENTRIES                                                                                \
    ExprListEntry("all", FExprAll), ExprListEntry("any", FExprAny), ExprListEntry("none", FExprNone),        \
        ExprListEntry("and", FExprAll), ExprListEntry("or", FExprAny), ExprNotEntry("not")

const CExprBuiltinDesc s_adescSingle[] = {
    QM_EXPR1_TYPE_ENTRIES,
    QM_EXPR1_BOOL_ENTRIES,
    ExprWinkOidEntry("target_is_in_anim_window", FTargetInWindow),
    ExprUnpackOidEntry("unpack_oid"),
    ExprWinkOidEntry("is_in_anim_window", FSubjectInWindowByOwner),
    ExprArgEntry<EXPR1TYPE_Sek>("has_status_effect", FHasStatusEffect),
    ExprNoArgEntry("is_dying", FIsDying),
    ExprArgEntry<EXPR1TYPE_Archk>("is_archetype", FIsArchetype),
    ExprArgEntry<EXPR1TYPE_Archsk>("is_in_archetype_set", FInArchetypeSet),
    ExprArgEntry<EXPR1TYPE_Grfsek>("has_status_effects", FHasStatusEffects),
    ExprArgEntry<EXPR1TYPE_Gdk>("is_difficulty", FIsDifficulty),
    ExprNoArgEntry("is_mounted", FIsMounted),
    ExprNoArgEntry("has_rider", FHasRider),
};
static_assert(std::size(s_adescSingle) == 26);

const CExprBuiltinDesc s_adescPair[] = {
    QM_EXPR1_TYPE_ENTRIES,
    QM_EXPR1_BOOL_ENTRIES,
    ExprWinkOidEntry("is_in_anim_window", FSubjectInWindow),
    ExprWinkOidEntry("target_is_in_anim_window", FTargetInWindow),
    ExprUnpackOidEntry("unpack_oid"),
    ExprArgEntry<EXPR1TYPE_Gdk>("is_difficulty", FIsDifficulty),
    ExprArgEntry<EXPR1TYPE_Sek>("has_status_effect", FHasStatusEffect),
    ExprArgEntry<EXPR1TYPE_Sek>("target_has_status_effect", FTargetHasStatusEffect),
    ExprNoArgEntry("is_dying", FIsDying),
    ExprNoArgEntry("target_is_dying", FTargetIsDying),
    ExprArgEntry<EXPR1TYPE_Archk>("is_archetype", FIsArchetype),
    ExprArgEntry<EXPR1TYPE_Archk>("target_is_archetype", FTargetIsArchetype),
    ExprArgEntry<EXPR1TYPE_Archsk>("is_in_archetype_set", FInArchetypeSet),
    ExprArgEntry<EXPR1TYPE_Archsk>("target_is_in_archetype_set", FTargetInArchetypeSet),
    ExprArgEntry<EXPR1TYPE_Grfsek>("has_status_effects", FHasStatusEffects),
    ExprArgEntry<EXPR1TYPE_Grfsek>("target_has_status_effects", FTargetHasStatusEffects),
    {"target", CheckExprTarget, EXEVALK_PassThrough, {nullptr}},
    ExprNoArgEntry("is_mounted", FIsMounted),
    ExprNoArgEntry("target_is_mounted", FTargetIsMounted),
    ExprNoArgEntry("has_rider", FHasRider),
    ExprNoArgEntry("target_has_rider", FTargetHasRider),
    ExprNoArgEntry("is_ng_plus_active", FIsNgPlusActive),
};
static_assert(std::size(s_adescPair) == 35);

} // namespace

const SExprDialect g_exprdialect1Single = {s_adescSingle, int32_t(std::size(s_adescSingle)), EXPR1TYPE_Count,
                                           s_atype1};
const SExprDialect g_exprdialect1Pair = {s_adescPair, int32_t(std::size(s_adescPair)), EXPR1TYPE_Count,
                                         s_atype1};
