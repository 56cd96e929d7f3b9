#include "ne/phys/breaktable.h"

namespace {

// A count read from the pack, with the array it counts.
bool FArrayValid(const void *pv, int32_t c)
{
    return c >= 0 && c <= kcBreakTableMax && (c == 0 || pv);
}

bool FIndicesIn(const int32_t *ai, int32_t c, int32_t cEnd)
{
    for (int32_t i = 0; i < c; ++i) {
        if (ai[i] < 0 || ai[i] >= cEnd)
            return false;
    }
    return true;
}

bool FCommandValid(const SBreakCommand &cmd, const SBreakTable &table)
{
    switch (cmd.m_brkck) {
    case BRKCK_BreakSequence:
    case BRKCK_DemolishSequence:
    case BRKCK_CancelSequence:
        return cmd.IM() >= 0 && cmd.IM() < table.m_cpart;
    case BRKCK_DemolishRandomSequence: {
        const int32_t iLast = cmd.IM();
        const auto *ai = static_cast<const int32_t *>(cmd.PvN());
        return iLast >= 0 && iLast < kcBreakTableMax && ai && FIndicesIn(ai, iLast + 1, table.m_cpart);
    }
    case BRKCK_SplitGraph:
        return cmd.IM() >= 0 && cmd.IM() < table.m_cgroup && cmd.IS() >= 0 &&
               cmd.IS() < table.m_agroup[cmd.IM()].m_cpiece;
    case BRKCK_Jolt:
        return cmd.PvM() != nullptr;
    default:
        return cmd.m_brkck >= 0 && cmd.m_brkck < BRKCK_Max;
    }
}

bool FPartValid(const SBreakPart &part, const SBreakTable &table)
{
    if (!FArrayValid(part.m_astate, part.m_cstate) || part.m_iNode >= table.m_cnode)
        return false;
    for (int32_t iState = 0; iState < part.m_cstate; ++iState) {
        const SBreakPartState &state = part.m_astate[iState];
        if (!FArrayValid(state.m_ahashKey, state.m_chashKey) || !FArrayValid(state.m_acmd, state.m_ccmd))
            return false;
        for (int32_t iCmd = 0; iCmd < state.m_ccmd; ++iCmd) {
            if (!FCommandValid(state.m_acmd[iCmd], table))
                return false;
        }
    }
    return true;
}

bool FNodeValid(const SBreakNode &node, const SBreakTable &table)
{
    return FArrayValid(node.m_aiPart, node.m_ciPart) && FArrayValid(node.m_aiMember, node.m_ciMember) &&
           FArrayValid(node.m_aiLinked, node.m_ciLinked) && FIndicesIn(node.m_aiPart, node.m_ciPart, table.m_cpart) &&
           FIndicesIn(node.m_aiLinked, node.m_ciLinked, table.m_cnode);
}

bool FPartOrNone(int32_t iPart, const SBreakTable &table)
{
    return iPart < table.m_cpart;
}

bool FGroupValid(const SBreakGroup &group, const SBreakTable &table)
{
    if (!FArrayValid(group.m_apiece, group.m_cpiece) || !FArrayValid(group.m_alink, group.m_clink) ||
        !FPartOrNone(group.m_iPartFirstSplit, table))
        return false;
    for (int32_t i = 0; i < group.m_cpiece; ++i) {
        const SBreakPiece &piece = group.m_apiece[i];
        if (!piece.m_pspec || !FArrayValid(piece.m_aiLink, piece.m_ciLink) ||
            !FArrayValid(piece.m_aiPartSpawn, piece.m_ciPartSpawn) ||
            !FIndicesIn(piece.m_aiLink, piece.m_ciLink, group.m_clink) ||
            !FIndicesIn(piece.m_aiPartSpawn, piece.m_ciPartSpawn, table.m_cpart) ||
            !FPartOrNone(piece.m_iPartHitBreakable, table) || !FPartOrNone(piece.m_iPartLooseBreakable, table))
            return false;
    }
    for (int32_t i = 0; i < group.m_clink; ++i) {
        const SBreakLink &link = group.m_alink[i];
        if (!FIndicesIn(link.m_aw, 2, group.m_cpiece) || !FPartOrNone(link.m_aw[6], table))
            return false;
    }
    return true;
}

} // namespace

bool FBreakTableValid(const SBreakTable *ptable)
{
    if (!ptable)
        return true;
    const SBreakTable &table = *ptable;
    if (!FArrayValid(table.m_apart, table.m_cpart) || !FArrayValid(table.m_anode, table.m_cnode) ||
        !FArrayValid(table.m_agroup, table.m_cgroup))
        return false;
    // Groups first: a split command's piece is checked against its group.
    for (int32_t i = 0; i < table.m_cgroup; ++i) {
        if (!FGroupValid(table.m_agroup[i], table))
            return false;
    }
    for (int32_t i = 0; i < table.m_cpart; ++i) {
        if (!FPartValid(table.m_apart[i], table))
            return false;
    }
    for (int32_t i = 0; i < table.m_cnode; ++i) {
        if (!FNodeValid(table.m_anode[i], table))
            return false;
    }
    return true;
}

int32_t SBreakTable::IPartFind(uint64_t hashName) const
{
    for (int32_t i = 0; i < m_cpart; ++i) {
        if (m_apart[i].m_hashName == hashName)
            return i;
    }
    return -1;
}

void SBreakTable::CollectParts(const SBreakTable *ptable, uint64_t hashName, std::vector<int32_t> *pai)
{
    if (!ptable)
        return;
    if (hashName == ~0ull) {
        for (int32_t i = 0; i < ptable->m_cpart; ++i) {
            if (!ptable->m_apart[i].m_fExcluded)
                pai->push_back(i);
        }
        return;
    }
    const int32_t iPart = ptable->IPartFind(hashName);
    if (iPart >= 0)
        pai->push_back(iPart);
}
