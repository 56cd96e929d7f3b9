// The slot record of the save body: one SSaveSlot field by field.

#include "ne/core/stream.h"
#include "ne/profile/profiledata.h"
#include "ne/profile/savefile.h"
#include "ne/profile/savestream.h"
#include "ne/reflect/classname.h"

#include <algorithm>

namespace {

constexpr int32_t kcIdAMax = 4096;
constexpr uint32_t kverClassByName = 325;
constexpr uint32_t kverTaskPathList = 310;
constexpr uint32_t kverChallenge = 291;
constexpr uint32_t kverRingFlag = 301;
constexpr uint32_t kverRespawn = 312;
constexpr uint32_t kverHupkLimitList = 313;
constexpr uint32_t kverBlockRegions = 288;
constexpr char kszLocationDefault[] = "vrh"; // the main world's short name
// Old upgrade-kind lists: position i holds the value of kind kahupkOld[i].
constexpr int32_t kahupkOld[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10};
constexpr int32_t kcHupkOld = int32_t(sizeof(kahupkOld) / sizeof(kahupkOld[0]));

// Reads an old upgrade-kind list into the table; false for a count past the bytes left.
bool FReadOldHupkList(SSaveReader *pr, int32_t *ac, const char *psz)
{
    const int32_t c = pr->I32(psz);
    if (c < 0 || !pr->FCountFits(uint64_t(c), 4))
        return false;
    for (int32_t i = 0; i < c; ++i) {
        const int32_t n = pr->I32(psz, i);
        if (i < kcHupkOld)
            ac[kahupkOld[i]] = n;
    }
    return true;
}

} // namespace

void WriteSlotRecord(SSaveWriter *pw, const SSaveSlot &slot)
{
    if (slot.m_bKind == 1) // a Sagewind slot carries no content
        return;
    pw->U32(uint32_t(slot.m_aobjstate.size()));
    for (const SObjectState &objstate : slot.m_aobjstate) {
        pw->U32(objstate.m_key);
        pw->U32(uint32_t(objstate.m_avalue.size()));
        for (const SObjectStateValue &value : objstate.m_avalue) {
            pw->U64(value.m_hashName);
            value.m_var.WriteTo(pw->pstream);
            pw->U8(value.m_fFlag);
        }
    }
    const int32_t cId = std::min(slot.m_aidA.C(), kcIdAMax);
    pw->U32(uint32_t(cId));
    for (int32_t i = 0; i < cId; ++i)
        pw->U32(slot.m_aidA[i]);
    pw->U32(uint32_t(slot.m_ablock.size()));
    for (const SCachedBlock &block : slot.m_ablock) {
        pw->U64(block.m_key);
        pw->U32(uint32_t(block.m_a));
        for (int32_t b : block.m_ab)
            pw->U32(uint32_t(b));
        pw->U32(uint32_t(block.m_c));
        pw->U32(uint32_t(block.m_abData.size()));
        pw->pstream->Write(int32_t(block.m_abData.size()), block.m_abData.data());
    }
    pw->U32(kcRegionk);
    for (int32_t i = 0; i < kcRegionk; ++i) {
        pw->Name(ENUMTYPE_Regionk, i);
        pw->U8(slot.m_afRegion[i]);
    }
    pw->U32(uint32_t(slot.m_ashop.C()));
    for (const SShopStock &shop : slot.m_ashop) {
        pw->U32(uint32_t(shop.m_cStock));
        pw->U32(uint32_t(shop.m_cUsed));
        pw->Name(ENUMTYPE_Cik, shop.m_cik);
        pw->Name(ENUMTYPE_Shopk, shop.m_shopk);
        pw->Name(ENUMTYPE_Prefecture, shop.m_prefecture);
        pw->Name(ENUMTYPE_Shoplock, shop.m_shoplock);
    }
    pw->U32(uint32_t(slot.m_amarker.C()));
    for (const SMarker &marker : slot.m_amarker) {
        for (float fl : marker.m_apos)
            pw->Float(fl);
        pw->U8(marker.m_fActive);
        pw->U64(marker.m_id);
    }
    pw->U64(slot.m_qwTrackA);
    for (float fl : slot.m_posTrackA)
        pw->Float(fl);
    pw->U32(uint32_t(slot.m_cpathTask));
    for (int32_t i = 0; i < slot.m_cpathTask; ++i)
        pw->U64(slot.m_apathTask[i]);
    pw->U64(slot.m_qwTaskB);
    pw->Str(PszTagFromClassId(slot.m_classid));
    pw->U8(slot.m_fSlotA);
    pw->U8(slot.m_fSlotB);
    pw->Name(ENUMTYPE_Chlgk, slot.m_chlgk);
    pw->Str(slot.m_strLocation.Psz());
    // Newest first: from the entry at (head + count - 1) mod 16 back to the head.
    const SRingPos &ring = slot.m_ringPos;
    pw->U8(uint32_t(ring.m_c));
    for (int32_t i = ring.m_c - 1; i >= 0; --i) {
        const SRingPosEntry &entry = ring.m_aentry[(ring.m_iHead + i) % kcRingPos];
        for (float fl : entry.m_av)
            pw->Float(fl);
        pw->U32(uint32_t(entry.m_i));
        pw->U8(entry.m_f);
    }
    for (const auto &row : slot.m_axfRespawn) {
        for (float fl : row)
            pw->Float(fl);
    }
    pw->U32(uint32_t(slot.m_iRespawn));
    pw->U8(slot.m_fRespawn);
    pw->U64(slot.m_qwTracked);
    if (slot.m_track.m_kind == 0) {
        pw->Hash(ENUMTYPE_Chlgk, slot.m_track.m_chlgk);
        pw->U64(~0ull);
    } else {
        pw->U64(~0ull);
        pw->U64(uint64_t(slot.m_track.m_id));
    }
    pw->U32(kcHupk);
    for (int32_t i = 0; i < kcHupk; ++i) {
        pw->Name(ENUMTYPE_Hupk, i);
        pw->U32(uint32_t(slot.m_acHupkBonus[i]));
        pw->U32(uint32_t(slot.m_acHupkSpent[i]));
        pw->U32(uint32_t(slot.m_acHupkLimit[i]));
    }
}

bool FReadSlotRecord(SSaveReader *pr, SSaveSlot *pslot)
{
    if (pslot->m_bKind == 1)
        return true;
    const uint32_t v = pr->version;

    const uint32_t cObj = pr->U32("objectStates");
    if (!pr->FCountFits(cObj, 8))
        return false;
    for (uint32_t iObj = 0; iObj < cObj; ++iObj) {
        pr->Open("objectState", int(iObj));
        const uint32_t key = pr->U32("key");
        const uint32_t cValue = pr->U32("values");
        if (!pr->FCountFits(cValue, 13))
            return false;
        SObjectState *pobjstate = pslot->PObjectStateAdd(key);
        for (uint32_t iValue = 0; iValue < cValue; ++iValue) {
            SObjectStateValue value;
            value.m_hashName = pr->U64("nameHash", int(iValue));
            if (!value.m_var.ReadFrom(pr->pstream, int32_t(v)))
                return false;
            value.m_fFlag = pr->F(kF33) ? pr->U8("flag", int(iValue)) : 0;
            pobjstate->m_avalue.push_back(std::move(value));
        }
        pr->Close();
        if (pr->FError())
            return false;
    }

    const uint32_t cId = pr->U32("m_aidA");
    if (cId > uint32_t(kcIdAMax) || !pr->FCountFits(cId, 4))
        return false;
    for (uint32_t i = 0; i < cId; ++i)
        pslot->AddIdA(pr->U32("m_aidA", int(i)));

    const uint32_t cBlock = pr->U32("m_ablock");
    if (!pr->FCountFits(cBlock, 36))
        return false;
    for (uint32_t iBlock = 0; iBlock < cBlock; ++iBlock) {
        pr->Open("m_ablock", int(iBlock));
        if (v >= kverBlockRegions && !pr->F(kF16)) {
            const int32_t cRegion = pr->I32("regions");
            if (cRegion < 0 || !pr->FCountFits(uint64_t(cRegion), 5))
                return false;
            for (int32_t i = 0; i < cRegion; ++i) {
                int32_t regionk = -1;
                const bool fKnown = pr->Name(ENUMTYPE_Regionk, &regionk, "regionk", i);
                const bool f = pr->U8("flag", i) != 0;
                if (fKnown && regionk >= 0)
                    pslot->m_afRegion[regionk] = f;
            }
        }
        SCachedBlock block;
        block.m_key = pr->U64("key");
        block.m_a = pr->I32("a");
        for (int i = 0; i < 4; ++i)
            block.m_ab[i] = pr->I32("b", i);
        block.m_c = pr->I32("c");
        const uint32_t cb = pr->U32("length");
        if (!pr->FCountFits(cb, 1))
            return false;
        block.m_abData.resize(cb);
        pr->pstream->ReadBytes(cb, block.m_abData.data());
        pr->Close();
        if (pr->FError())
            return false;
        pslot->m_ablock.push_back(std::move(block));
    }

    if (pr->F(kF16)) {
        const uint32_t cRegion = pr->U32("m_afRegion");
        if (!pr->FCountFits(cRegion, 5))
            return false;
        for (uint32_t i = 0; i < cRegion; ++i) {
            int32_t regionk = -1;
            const bool fKnown = pr->Name(ENUMTYPE_Regionk, &regionk, "regionk", int(i));
            const uint8_t b = pr->U8("flag", int(i));
            if (fKnown && regionk >= 0)
                pslot->m_afRegion[regionk] = b;
        }
    }

    const uint32_t cShop = pr->U32("m_ashop");
    if (!pr->FCountFits(cShop, 24))
        return false;
    for (uint32_t i = 0; i < cShop; ++i) {
        pr->Open("m_ashop", int(i));
        SShopStock shop;
        shop.m_cStock = pr->I32("stock");
        shop.m_cUsed = pr->I32("used");
        bool fKnown = pr->Name(ENUMTYPE_Cik, &shop.m_cik, "cik");
        fKnown &= pr->Name(ENUMTYPE_Shopk, &shop.m_shopk, "shopk");
        fKnown &= pr->Name(ENUMTYPE_Prefecture, &shop.m_prefecture, "prefecture");
        fKnown &= pr->Name(ENUMTYPE_Shoplock, &shop.m_shoplock, "shoplock");
        pr->Close();
        if (fKnown)
            pslot->m_ashop.Append(shop);
    }

    const uint32_t cMarker = pr->U32("m_amarker");
    if (!pr->FCountFits(cMarker, 21))
        return false;
    pslot->m_amarker.m_c = 0;
    pslot->m_amarker.Reserve(int(cMarker));
    for (uint32_t i = 0; i < cMarker; ++i) {
        SMarker marker;
        for (int k = 0; k < 3; ++k)
            marker.m_apos[k] = pr->Float("marker.pos", int(i));
        marker.m_fActive = pr->U8("marker.active", int(i));
        marker.m_id = pr->U64("marker.id", int(i));
        pslot->m_amarker.Append(marker);
    }

    pslot->m_qwTrackA = pr->U64("m_qwTrackA");
    for (int k = 0; k < 3; ++k)
        pslot->m_posTrackA[k] = pr->Float("m_posTrackA", k);

    pslot->m_cpathTask = 0;
    if (v >= kverTaskPathList) {
        const uint32_t cPath = pr->U32("m_apathTask");
        if (cPath > uint32_t(kcTaskPathMax))
            return false;
        for (uint32_t i = 0; i < cPath; ++i) {
            const uint64_t qw = pr->U64("m_apathTask", int(i));
            if (qw != ~0ull)
                pslot->m_apathTask[pslot->m_cpathTask++] = qw;
        }
    } else {
        // A task index of the loaded task graph; without that table the slot has no path.
        pr->I32("taskIndex");
    }
    pslot->m_qwTaskB = pr->U64("m_qwTaskB");
    if (v >= kverClassByName) {
        const CStr strClass = pr->Str("m_classid");
        pslot->m_classid = ClassIdFromName(strClass.Psz());
    } else {
        // An index into the old class table, which this build does not keep: no class.
        pr->I32("classIndex");
        pslot->m_classid = -1;
    }
    pslot->m_fSlotA = pr->U8("m_fSlotA");
    pslot->m_fSlotB = pr->U8("m_fSlotB");
    if (v >= kverChallenge) {
        int32_t chlgk = -1;
        if (pr->Name(ENUMTYPE_Chlgk, &chlgk, "m_chlgk"))
            pslot->m_chlgk = chlgk;
    }

    pslot->m_ringPos.Clear();
    pslot->m_strLocation = pr->F(kF14) ? pr->Str("m_strLocation") : CStr(kszLocationDefault);
    const uint32_t cRing = pr->U8("m_ringPos");
    if (!pr->FCountFits(cRing, 20))
        return false;
    for (uint32_t i = 0; i < cRing; ++i) {
        SRingPosEntry entry;
        for (int k = 0; k < 4; ++k)
            entry.m_av[k] = pr->Float("ring.pos", int(i));
        entry.m_i = pr->I32("ring.i", int(i));
        entry.m_f = v >= kverRingFlag ? pr->U8("ring.f", int(i)) : 0;
        pslot->m_ringPos.PushFront(entry);
    }

    if (v >= kverRespawn) {
        for (auto &row : pslot->m_axfRespawn) {
            for (float &fl : row)
                fl = pr->Float("m_xfRespawn");
        }
        pslot->m_iRespawn = pr->I32("m_iRespawn");
        pslot->m_fRespawn = pr->U8("m_fRespawn");
    }
    if (pr->F(kF19))
        pslot->m_qwTracked = pr->U64("m_qwTracked");
    if (pr->F(kF26)) {
        STrackRef track;
        if (pr->F(kF37)) {
            int32_t chlgk = -1;
            const bool fKnown = pr->Hash(ENUMTYPE_Chlgk, &chlgk, "m_track.chlgk");
            const uint64_t id = pr->U64("m_track.id");
            track = fKnown && chlgk != -1 ? STrackRef{0, chlgk, -1} : STrackRef{1, -1, int64_t(id)};
        } else {
            track = {1, -1, int64_t(pr->U64("m_track.id"))};
        }
        if (!(track == pslot->m_track))
            pslot->m_track = track;
    }

    if (pr->F(kF18)) {
        const uint32_t cHupk = pr->U32("hupk");
        if (!pr->FCountFits(cHupk, 16))
            return false;
        for (uint32_t i = 0; i < cHupk; ++i) {
            int32_t hupk = -1;
            const bool fKnown = pr->Name(ENUMTYPE_Hupk, &hupk, "hupk", int(i));
            const int32_t nBonus = pr->I32("bonus", int(i));
            const int32_t nSpent = pr->I32("spent", int(i));
            const int32_t nLimit = pr->I32("limit", int(i));
            if (fKnown && hupk >= 0) {
                pslot->m_acHupkBonus[hupk] = nBonus;
                pslot->m_acHupkSpent[hupk] = nSpent;
                pslot->m_acHupkLimit[hupk] = nLimit;
            }
        }
    } else {
        if (!FReadOldHupkList(pr, pslot->m_acHupkBonus, "hupkBonus") ||
            !FReadOldHupkList(pr, pslot->m_acHupkSpent, "hupkSpent"))
            return false;
        if (v >= kverHupkLimitList && !FReadOldHupkList(pr, pslot->m_acHupkLimit, "hupkLimit"))
            return false;
    }
    return !pr->FError();
}
