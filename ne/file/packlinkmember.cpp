#include "ne/file/packlinkmember.h"

#include "ne/file/pack.h"
#include "ne/file/packlink.h"
#include "ne/reflect/classrec.h"
#include "ne/script/splicetype.h"
#include "ne/symbols/builtinsymbol.h"

#include <cstring>

SSymbolBinding PackLinkBindMember(int32_t cid, uint64_t hash, symacck acck, int32_t typeExpected)
{
    if (cid < 0 || cid >= kcClassRecord)
        return {};
    return BindSymbolAccess(PBuiltinSymbolFind(cid, hash, kgrfScopeLink), acck, typeExpected);
}

namespace {

constexpr uint64_t kcbDelegate = 24;
constexpr uint64_t kcbMemberRecord = 48;

uint8_t *PbAlign8At(uint8_t *pb)
{
    return reinterpret_cast<uint8_t *>((reinterpret_cast<uintptr_t>(pb) + 7) & ~uintptr_t(7));
}

void CopyDelegate(uint8_t *pbTo, const SMemberFn &mfn)
{
    std::memset(pbTo, 0, kcbDelegate);
    std::memcpy(pbTo, &mfn, sizeof(mfn));
}

// The opcode a member access becomes when it cannot be bound.
uint8_t OpUnbound(uint8_t op)
{
    switch (op) {
    case 14:
    case 15:
    case 24:
        return 179;
    case 16:
        return 177;
    case 20:
        return 180;
    case 21:
        return 178;
    default:
        return 176;
    }
}

// The instruction's type (YZ) may stand for the member's: equal, or both classes with the
// instruction's class the member's or one derived from it.
bool FTypeFits(int32_t typeInsn, int32_t typeMember)
{
    if (typeInsn == typeMember)
        return true;
    if ((typeInsn & kSpliceTypeKindMask) != kSpliceTypeObjectBit ||
        (typeMember & kSpliceTypeKindMask) != kSpliceTypeObjectBit)
        return false;
    const int32_t cidInsn = typeInsn & kSpliceTypeClassMask;
    const int32_t cidMember = typeMember & kSpliceTypeClassMask;
    return cidMember < kcClassRecord && cidInsn >= cidMember && cidInsn <= g_aclassrec[cidMember].m_cidLast;
}

} // namespace

bool PackLinkBindMember(uint8_t *pbInsn, const uint8_t *pbEnd, int32_t row, uint64_t hashMember, CPack *ppack)
{
    const SBuiltinSymbol *psym =
        row >= 0 && row < kcClassRecord ? PBuiltinSymbolFind(row, hashMember, kgrfScopeLink) : nullptr;
    return PackLinkBindMemberTo(pbInsn, pbEnd, psym, ppack);
}

bool PackLinkBindMemberTo(uint8_t *pbInsn, const uint8_t *pbEnd, const SBuiltinSymbol *psym, CPack *ppack)
{
    uint8_t op = pbInsn[0];
    uint8_t *pbP0 = PbAlign8At(pbInsn + 8);
    // The room every form of the instruction may write: its operands and delegates.
    const bool fRoom = pbEnd - pbP0 >= int64_t(2 * kcbDelegate);
    bool fBound = fRoom && psym && !(psym->m_symf & SYMF_Unbindable);
    // Only the paths our code binds: a record of a class we do not serve yet names accessors
    // without functions and members without a place, which must not become a call through
    // nothing or an access at a made-up offset.
    const uint64_t symf = psym ? SymfBindable(*psym) : 0;
    const auto writeW = [pbInsn](int32_t ib) { std::memcpy(pbInsn + 4, &ib, sizeof(ib)); };
    const auto memberRecord = [&](const SMemberFn &mfn) {
        uint8_t *pbRecord = static_cast<uint8_t *>(ppack->m_allocMisc.PvAllocRaw(kcbMemberRecord, 8));
        if (!pbRecord)
            return false;
        std::memset(pbRecord, 0, kcbMemberRecord);
        CopyDelegate(pbRecord, mfn);
        CopyDelegate(pbRecord + kcbDelegate, psym->m_mfnResolve);
        std::memcpy(pbP0, &pbRecord, sizeof(pbRecord));
        return true;
    };
    uint8_t *pbResolver = nullptr;
    if (fBound) {
        switch (op) {
        case 14:
        case 15:
            if (symf & SYMF_SetAccessor) {
                fBound = memberRecord(psym->m_mfnSet);
                op = 24;
                pbResolver = pbP0 + 8;
            } else if (symf & SYMF_SetMember) {
                op = (symf & SYMF_Counted) ? 15 : 14;
                writeW(psym->m_ibMember);
                pbResolver = pbP0;
            } else {
                fBound = false;
            }
            break;
        case 16:
            if (symf & SYMF_GetAccessor) {
                fBound = memberRecord(psym->m_mfnGet);
                op = 22;
                pbResolver = pbP0 + 8;
            } else if (symf & SYMF_GetMember) {
                writeW(psym->m_ibMember);
                pbResolver = pbP0;
            } else {
                fBound = false;
            }
            break;
        case 20:
            if (symf & SYMF_SetMember) {
                op = (symf & SYMF_Counted) ? 26 : 25;
                writeW(psym->m_ibMember);
            } else if (symf & SYMF_SetAccessor) {
                CopyDelegate(pbP0, psym->m_mfnSet);
            } else {
                fBound = false;
            }
            pbResolver = pbP0 + kcbDelegate;
            break;
        case 21:
            if (symf & SYMF_GetMember) {
                op = 23;
                writeW(psym->m_ibMember);
            } else if (symf & SYMF_GetAccessor) {
                CopyDelegate(pbP0, psym->m_mfnGet);
            } else {
                fBound = false;
            }
            pbResolver = pbP0 + kcbDelegate;
            break;
        default:
            fBound = false; // a link entry naming any other instruction leaves one that stops the thread
            break;
        }
    }
    int32_t typeInsn = uint16_t(pbInsn[2] | pbInsn[3] << 8);
    if (typeInsn == 0xffff)
        typeInsn = -1;
    if (fBound && !FTypeFits(typeInsn, psym->m_splicetype))
        fBound = false;
    if (!fBound) {
        pbInsn[0] = OpUnbound(op);
        return false;
    }
    pbInsn[0] = op;
    if ((symf & SYMF_Resolve) && pbResolver)
        CopyDelegate(pbResolver, psym->m_mfnResolve);
    return true;
}
