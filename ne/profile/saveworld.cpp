// The world record, the Sagewind section and the persistent-variable maps of the save body.
// The co-op state stream uses the same encodings with other parts.

#include "ne/core/stream.h"
#include "ne/profile/profiledata.h"
#include "ne/profile/savefile.h"
#include "ne/profile/savestream.h"

#include <vector>

namespace {

constexpr uint32_t kverFlagsFirst = 330; // 330..333 carry the flags bytes without F0
constexpr uint32_t kverFlagsLast = 333;
constexpr uint32_t kverWorldList = 319;
constexpr uint32_t kverNewWorldRecord = 285;
constexpr uint32_t kverSagewindBytes = 289;
constexpr uint32_t kverAugC = 317;
constexpr uint32_t kverSagewindC = 327;
constexpr uint32_t kverVarFlagList = 332;
constexpr uint32_t kverVarFlag = 295;
constexpr uint32_t kgrfWorldEntries = 1;
constexpr uint32_t kgrfWorldMaps = 2;
constexpr uint32_t kgrfSagewindMain = 1;
constexpr uint32_t kgrfSagewindVars = 2;
constexpr uint32_t kgrfSagewindList = 4;

bool FFlagsByte(const SSaveReader &r)
{
    return (r.version >= kverFlagsFirst && r.version <= kverFlagsLast) || r.F(kF0);
}

void WriteMap64(SSaveWriter *pw, const CHashMap &map)
{
    pw->U32(uint32_t(map.C()));
    map.ForEach([&](const CHashMap::SNode &node) {
        pw->U64(node.key);
        pw->U64(node.value);
    });
}

bool FReadMap64(SSaveReader *pr, CHashMap *pmap, const char *psz)
{
    const uint32_t c = pr->U32(psz);
    if (!pr->FCountFits(c, 16))
        return false;
    for (uint32_t i = 0; i < c; ++i) {
        const uint64_t key = pr->U64("key", int(i));
        UpsertMap(pmap, key, pr->U64("value", int(i)));
    }
    return true;
}

// The record that files older than version 285 carry; read and dropped.
bool FSkipOldWorldRecord(SSaveReader *pr)
{
    if (!pr->FGuard("guard"))
        return false;
    pr->I32("a");
    pr->U32("b");
    pr->U16("c");
    const int32_t cEntry = pr->I32("entries");
    if (cEntry < 0 || !pr->FCountFits(uint64_t(cEntry), 5))
        return false;
    for (int32_t i = 0; i < cEntry; ++i) {
        pr->U8("a", i);
        pr->U8("b", i);
        pr->U16("e", i);
        const uint32_t k = pr->U8("values", i);
        pr->Skip(2ull * k, "values");
    }
    const int32_t cb = pr->I32("bytes");
    if (cb < 0 || !pr->FCountFits(uint64_t(cb), 1))
        return false;
    pr->Skip(uint64_t(cb), "bytes");
    const int32_t cPair = pr->I32("pairs");
    if (cPair < 0 || !pr->FCountFits(uint64_t(cPair), 8))
        return false;
    pr->Skip(8ull * uint64_t(cPair), "pairs");
    pr->U64("tracked");
    pr->U8("flag");
    return pr->FGuard("guard") && !pr->FError();
}

} // namespace

// World record

void WriteWorldRecord(SSaveWriter *pw, const SWorldProgress &world, uint32_t grfPart)
{
    pw->Guard();
    pw->U32(world.m_id);
    pw->U8(grfPart);
    if (grfPart & kgrfWorldEntries) {
        pw->U32(uint32_t(world.m_aentry.C()));
        for (const SWorldEntry &entry : world.m_aentry) {
            pw->U8(entry.m_a);
            pw->U8(entry.m_d);
            pw->U16(entry.m_e);
            pw->U8(entry.m_b);
            pw->U8(entry.m_c);
            pw->U8(entry.m_cv);
            for (int i = 0; i < entry.m_cv; ++i)
                pw->U16(entry.m_av[i]);
        }
        pw->U32(uint32_t(world.m_aqwBits.C()));
        for (uint64_t qw : world.m_aqwBits)
            pw->U64(qw);
    }
    if (grfPart & kgrfWorldMaps) {
        pw->U32(uint32_t(world.m_mpii.C()));
        world.m_mpii.ForEach([&](const CHashMap::SNode &node) {
            pw->U32(uint32_t(node.key));
            pw->U32(uint32_t(node.value));
        });
        WriteMap64(pw, world.m_mpqqA);
        WriteMap64(pw, world.m_mpqqB);
        pw->U8(uint32_t(world.m_cqwList));
        for (int i = 0; i < world.m_cqwList; ++i)
            pw->U64(world.m_aqwList[i]);
        pw->U8(world.m_fWorldA);
        pw->U8(world.m_fNewGamePlus);
    }
    pw->Guard();
}

bool FReadWorldRecord(SSaveReader *pr, SWorldProgress *pworld, uint32_t grfPart, uint64_t *pqwTracked)
{
    if (pr->version < kverNewWorldRecord)
        return FSkipOldWorldRecord(pr);
    if (!pr->FGuard("guard"))
        return false;
    pworld->m_id = pr->U32("m_id");
    if (FFlagsByte(*pr))
        pr->U8("parts");
    if (grfPart & kgrfWorldEntries) {
        const uint32_t cEntry = pr->U32("m_aentry");
        if (!pr->FCountFits(cEntry, 5))
            return false;
        pworld->m_aentry.Reserve(int(cEntry));
        for (uint32_t i = 0; i < cEntry; ++i) {
            pr->Open("m_aentry", int(i));
            SWorldEntry entry;
            entry.m_a = pr->U8("a");
            entry.m_d = pr->U8("d");
            entry.m_e = pr->U16("e");
            if (FFlagsByte(*pr))
                entry.m_b = pr->U8("b");
            if (pr->F(kF3))
                entry.m_c = pr->U8("c");
            const uint32_t cv = pr->U8("values");
            if (cv > uint32_t(kcWorldEntryValueMax))
                return false;
            entry.m_cv = uint8_t(cv);
            for (uint32_t k = 0; k < cv; ++k)
                entry.m_av[k] = pr->U16("value", int(k));
            pr->Close();
            pworld->m_aentry.Append(entry);
        }
        const uint32_t cWord = pr->U32("m_aqwBits");
        if (!pr->FCountFits(cWord, 8))
            return false;
        pworld->m_aqwBits.m_c = 0;
        pworld->m_aqwBits.Reserve(int(cWord));
        for (uint32_t i = 0; i < cWord; ++i)
            pworld->m_aqwBits.Append(pr->U64("m_aqwBits", int(i)));
    }
    if (grfPart & kgrfWorldMaps) {
        const uint32_t cPair = pr->U32("m_mpii");
        if (!pr->FCountFits(cPair, 8))
            return false;
        for (uint32_t i = 0; i < cPair; ++i) {
            const uint32_t key = pr->U32("key", int(i));
            const uint32_t value = pr->U32("value", int(i));
            UpsertMap(&pworld->m_mpii, key, value);
        }
        if (pr->F(kF18) && (!FReadMap64(pr, &pworld->m_mpqqA, "m_mpqqA") || !FReadMap64(pr, &pworld->m_mpqqB, "m_mpqqB")))
            return false;
        if (!pr->F(kF19))
            *pqwTracked = pr->U64("tracked");
        if (pr->version >= kverWorldList) {
            pworld->m_cqwList = 0;
            const uint32_t cList = pr->U8("m_aqwList");
            if (cList > uint32_t(kcWorldListMax))
                return false;
            for (uint32_t i = 0; i < cList; ++i) {
                const uint64_t qw = pr->U64("m_aqwList", int(i));
                if (qw != ~0ull)
                    pworld->m_aqwList[pworld->m_cqwList++] = qw;
            }
        }
        pworld->m_fWorldA = pr->U8("m_fWorldA");
        if (pr->F(kF1))
            pworld->m_fNewGamePlus = pr->U8("m_fNewGamePlus");
    }
    return pr->FGuard("guard") && !pr->FError();
}

// Persistent variables

void WritePersistentVars(SSaveWriter *pw, const CRecordMap<SPersistentVar> &mpvar)
{
    pw->U32(uint32_t(mpvar.C()));
    mpvar.ForEach([&](uint64_t key, const SPersistentVar &var) {
        pw->U64(key);
        pw->U32(uint32_t(var.m_afFlag.C()));
        for (uint8_t f : var.m_afFlag)
            pw->U8(f ? 1 : 0);
        pw->U8(var.m_fFlag);
        pw->U32(uint32_t(var.m_value));
        pw->U8(var.m_kind);
    });
}

bool FReadPersistentVars(SSaveReader *pr, CRecordMap<SPersistentVar> *pmpvar)
{
    const uint32_t c = pr->U32("persistentVars");
    if (!pr->FCountFits(c, 14))
        return false;
    const bool fFlagList = (pr->version >= kverVarFlagList && pr->version <= kverFlagsLast) || pr->F(kF0);
    for (uint32_t i = 0; i < c; ++i) {
        pr->Open("var", int(i));
        SPersistentVar *pvar = pmpvar->PFindOrAdd(pr->U64("nameHash"));
        pvar->m_afFlag.m_c = 0;
        if (fFlagList) {
            const uint32_t cFlag = pr->U32("flags");
            if (!pr->FCountFits(cFlag, 1))
                return false;
            for (uint32_t k = 0; k < cFlag; ++k)
                pvar->m_afFlag.Append(pr->U8("flag", int(k)) != 0 ? 1 : 0);
        } else {
            pr->U8("obsolete");
            pvar->m_afFlag.Append(pr->U8("flag", 0) != 0 ? 1 : 0);
        }
        pvar->m_fFlag = pr->version >= kverVarFlag ? pr->U8("m_fFlag") : 1;
        pvar->m_value = pr->I32("m_value");
        pvar->m_kind = pr->U8("m_kind");
        pr->Close();
        if (pr->FError())
            return false;
    }
    return true;
}

// Sagewind section

void WriteSagewindSection(SSaveWriter *pw, const SSagewindProgress &sgw, uint32_t grfPart)
{
    pw->U8(grfPart);
    if (grfPart & kgrfSagewindMain) {
        pw->U32(uint32_t(sgw.m_iSagewindB));
        pw->U32(uint32_t(sgw.m_iSagewindA));
        pw->U32(kcLdk);
        for (int32_t ldk = 0; ldk < kcLdk; ++ldk) {
            pw->Name(ENUMTYPE_Ldk, ldk);
            const CHashMap &map = sgw.m_ampBestByLdk[ldk];
            pw->U32(uint32_t(map.C()));
            map.ForEach([&](const CHashMap::SNode &node) {
                pw->U64(node.key);
                pw->U32(uint32_t(node.value));
            });
        }
        pw->U32(kcSgwcurk);
        for (int32_t i = 0; i < kcSgwcurk; ++i) {
            pw->Name(ENUMTYPE_Sgwcurk, i);
            pw->U32(uint32_t(sgw.m_acCurrency[i]));
        }
        pw->U32(kcAugslotk);
        for (int32_t i = 0; i < kcAugslotk; ++i) {
            pw->Hash(ENUMTYPE_Augslotk, i);
            pw->U32(uint32_t(sgw.m_acAugSlot[i]));
        }
        for (uint8_t b : sgw.m_afSagewindA)
            pw->U8(b);
        for (const auto &row : sgw.m_aiSagewindRows) {
            for (int32_t n : row)
                pw->U32(uint32_t(n));
        }
        pw->U32(kcAugslotk);
        for (int32_t i = 0; i < kcAugslotk; ++i) {
            pw->Name(ENUMTYPE_Augslotk, i);
            pw->U32(uint32_t(sgw.m_aiAugSlotB[i]));
        }
        // Equipped entries by their position in the entry list.
        pw->U32(kcAugslotk);
        for (const auto &row : sgw.m_aidAugEquipped) {
            for (int32_t i = 0; i < kcAugslotk; ++i) {
                int32_t iPos = -1;
                for (int32_t k = 0; k < sgw.m_aaug.C() && row[i] != -1; ++k) {
                    if (sgw.m_aaug[k].m_id == row[i]) {
                        iPos = k;
                        break;
                    }
                }
                pw->Name(ENUMTYPE_Augslotk, i);
                pw->U32(uint32_t(iPos));
            }
        }
        pw->U32(uint32_t(sgw.m_aaug.C()));
        for (const SAugmentEntry &aug : sgw.m_aaug) {
            pw->Name(ENUMTYPE_Augmentk, aug.m_augmentk);
            pw->U32(uint32_t(aug.m_a));
            pw->U32(uint32_t(aug.m_b));
            pw->Name(ENUMTYPE_Augpassk, aug.m_augpassk);
            pw->U8(aug.m_f1);
            pw->U32(uint32_t(aug.m_c));
            pw->U8(aug.m_f2);
            pw->U8(uint32_t(aug.m_cpair));
            for (int32_t k = 0; k < aug.m_cpair; ++k) {
                pw->Name(ENUMTYPE_Augpassk, aug.m_apair[k].m_augpassk);
                pw->Float(aug.m_apair[k].m_fl);
            }
            const bool fLink = aug.m_qwLink != ~0ull;
            pw->U8(fLink ? 1 : 0);
            if (fLink) {
                pw->U64(aug.m_qwLink);
                pw->U32(uint32_t(aug.m_nLink));
                pw->U8(aug.m_fLink);
            }
            pw->U32(uint32_t(aug.m_d));
            pw->Name(ENUMTYPE_Augpassk, aug.m_augpasskClose);
        }
        pw->U32(kcAugpassk);
        for (int32_t i = 0; i < kcAugpassk; ++i) {
            pw->Name(ENUMTYPE_Augpassk, i);
            pw->U8(sgw.m_afPassive[i]);
        }
        pw->U32(kcSkinslotk);
        for (int32_t slot = 0; slot < kcSkinslotk; ++slot) {
            pw->Name(ENUMTYPE_Skinslotk, slot);
            for (int32_t row = 0; row < kcSgwArchetype; ++row)
                pw->Name(ENUMTYPE_Sgwskink, sgw.m_asgwskink[row][slot]);
        }
        pw->U32(kcSgwskink);
        for (int32_t i = 0; i < kcSgwskink; ++i) {
            pw->Name(ENUMTYPE_Sgwskink, i);
            pw->U8(sgw.m_afSkin[i][0]);
            pw->U8(sgw.m_afSkin[i][1]);
        }
        pw->U64(sgw.m_qwSagewindA);
        pw->U64(sgw.m_qwSagewindB);
        pw->U16(uint32_t(sgw.m_iSagewindC));
        pw->U32(uint32_t(sgw.m_iSagewindD));
        pw->U8(kcSgwweeklyrwdk);
        for (int32_t i = 0; i < kcSgwweeklyrwdk; ++i) {
            pw->Name(ENUMTYPE_Sgwweeklyrwdk, i);
            pw->U16(uint32_t(sgw.m_aiWeekly[i]));
        }
    }
    if (grfPart & kgrfSagewindVars)
        WritePersistentVars(pw, sgw.m_mpvar);
    if (grfPart & kgrfSagewindList) {
        pw->U32(uint32_t(sgw.m_aqwSagewind.C()));
        for (int64_t qw : sgw.m_aqwSagewind)
            pw->U64(uint64_t(qw));
    }
}

bool FReadWeeklyTable(SSaveReader *pr, SSagewindProgress *psgw)
{
    const uint32_t c = pr->U8("m_aiWeekly");
    if (!pr->FCountFits(c, 6))
        return false;
    for (uint32_t i = 0; i < c; ++i) {
        int32_t k = -1;
        const bool fKnown = pr->Name(ENUMTYPE_Sgwweeklyrwdk, &k, "sgwweeklyrwdk", int(i));
        const int32_t n = int16_t(pr->U16("value", int(i)));
        if (fKnown && k >= 0)
            psgw->m_aiWeekly[k] = n;
    }
    return true;
}

namespace {

// Reads the named-counter tables of the first part: {name, I32} rows into a table.
bool FReadNamedCounters(SSaveReader *pr, int32_t type, int32_t *ac, bool fHashed, const char *psz)
{
    const uint32_t c = pr->U32(psz);
    if (!pr->FCountFits(c, 8))
        return false;
    for (uint32_t i = 0; i < c; ++i) {
        int32_t k = -1;
        const bool fKnown = fHashed ? pr->Hash(type, &k, "key", int(i)) : pr->Name(type, &k, "key", int(i));
        const int32_t n = pr->I32("value", int(i));
        if (fKnown && k >= 0)
            ac[k] = n;
    }
    return true;
}

bool FReadAugmentEntries(SSaveReader *pr, SSagewindProgress *psgw, const std::vector<int32_t> &aiPosEquipped,
                         uint32_t cColumn)
{
    const uint32_t cEntry = pr->U32("m_aaug");
    if (!pr->FCountFits(cEntry, 22))
        return false;
    // The new id of each file position; -1 for a dropped entry.
    std::vector<int32_t> aidNew(cEntry, -1);
    psgw->m_aaug.m_c = 0;
    for (uint32_t i = 0; i < cEntry; ++i) {
        pr->Open("m_aaug", int(i));
        SAugmentEntry aug;
        bool fKnown = pr->Name(ENUMTYPE_Augmentk, &aug.m_augmentk, "augmentk");
        aug.m_a = pr->I32("a");
        aug.m_b = pr->I32("b");
        fKnown &= pr->Name(ENUMTYPE_Augpassk, &aug.m_augpassk, "passive");
        aug.m_f1 = pr->U8("f1");
        aug.m_c = pr->version >= kverAugC ? pr->I32("c") : -1;
        aug.m_f2 = pr->U8("f2");
        const uint32_t cPair = pr->U8("pairs");
        if (cPair > uint32_t(kcAugPairMax))
            return false;
        aug.m_cpair = int32_t(cPair);
        for (uint32_t k = 0; k < cPair; ++k) {
            fKnown &= pr->Name(ENUMTYPE_Augpassk, &aug.m_apair[k].m_augpassk, "pair.augpassk", int(k));
            aug.m_apair[k].m_fl = pr->Float("pair.value", int(k));
        }
        if (pr->F(kF29) && pr->U8("hasLink") == 1) {
            aug.m_qwLink = pr->U64("link");
            aug.m_nLink = pr->I32("linkValue");
            aug.m_fLink = pr->U8("linkFlag");
        }
        aug.m_d = pr->F(kF30) ? pr->I32("d") : -1;
        if (pr->F(kF34))
            fKnown &= pr->Name(ENUMTYPE_Augpassk, &aug.m_augpasskClose, "closingPassive");
        pr->Close();
        if (pr->FError())
            return false;
        if (!fKnown)
            continue;
        aug.m_id = psgw->m_aaug.C();
        aidNew[i] = aug.m_id;
        psgw->m_aaug.Append(aug);
    }
    psgw->m_idAugNext = psgw->m_aaug.C();
    for (int32_t row = 0; row < kcSgwArchetype; ++row) {
        for (uint32_t col = 0; col < cColumn; ++col) {
            const int32_t slot = aiPosEquipped[size_t(row) * 2 * cColumn + 2 * col];
            const int32_t iPos = aiPosEquipped[size_t(row) * 2 * cColumn + 2 * col + 1];
            if (slot >= 0 && slot < kcAugslotk)
                psgw->m_aidAugEquipped[row][slot] = iPos >= 0 && uint32_t(iPos) < cEntry ? aidNew[size_t(iPos)] : -1;
        }
    }
    return true;
}

} // namespace

bool FReadSagewindSection(SSaveReader *pr, SSagewindProgress *psgw, uint32_t grfPart)
{
    const uint32_t v = pr->version;
    if (FFlagsByte(*pr))
        pr->U8("parts");
    if (grfPart & kgrfSagewindMain) {
        psgw->m_iSagewindB = pr->I32("m_iSagewindB");
        psgw->m_iSagewindA = pr->I32("m_iSagewindA");
        const uint32_t cLdk = pr->U32("m_ampBestByLdk");
        if (!pr->FCountFits(cLdk, 8))
            return false;
        for (uint32_t i = 0; i < cLdk; ++i) {
            int32_t ldk = -1;
            const bool fKnown = pr->Name(ENUMTYPE_Ldk, &ldk, "ldk", int(i));
            const uint32_t c = pr->U32("entries");
            if (!pr->FCountFits(c, 12))
                return false;
            for (uint32_t k = 0; k < c; ++k) {
                const uint64_t key = pr->U64("key", int(k));
                const int32_t n = pr->I32("value", int(k));
                if (fKnown && ldk >= 0)
                    UpsertMap(&psgw->m_ampBestByLdk[ldk], key, uint32_t(n));
            }
        }
        if (!FReadNamedCounters(pr, ENUMTYPE_Sgwcurk, psgw->m_acCurrency, false, "m_acCurrency"))
            return false;
        if (pr->F(kF42) && !FReadNamedCounters(pr, ENUMTYPE_Augslotk, psgw->m_acAugSlot, true, "m_acAugSlot"))
            return false;
        if (v >= kverSagewindBytes) {
            const bool fKeep = v == kverFlagsLast || pr->F(kF0);
            for (uint8_t &b : psgw->m_afSagewindA) {
                const uint8_t bRead = pr->U8("m_afSagewindA");
                b = fKeep ? bRead : 0;
            }
        }
        for (int row = 0; row < 3; ++row) {
            if (row == 2 && !pr->F(kF39))
                break;
            for (int32_t &n : psgw->m_aiSagewindRows[row])
                n = pr->I32("m_aiSagewindRows", row);
        }
        if (!FReadNamedCounters(pr, ENUMTYPE_Augslotk, psgw->m_aiAugSlotB, false, "m_aiAugSlotB"))
            return false;

        // Equipped cells by entry position; kept aside until the entries have their new ids.
        const uint32_t cColumn = pr->U32("m_aidAugEquipped");
        if (!pr->FCountFits(uint64_t(cColumn) * kcSgwArchetype, 8))
            return false;
        std::vector<int32_t> aiPosEquipped(size_t(cColumn) * 2 * kcSgwArchetype, -1);
        for (auto &row : psgw->m_aidAugEquipped) {
            for (int32_t &id : row)
                id = -1;
        }
        for (int32_t row = 0; row < kcSgwArchetype; ++row) {
            for (uint32_t col = 0; col < cColumn; ++col) {
                int32_t slot = -1;
                if (!pr->Name(ENUMTYPE_Augslotk, &slot, "augslotk", int(col)))
                    slot = -1;
                aiPosEquipped[size_t(row) * 2 * cColumn + 2 * col] = slot;
                aiPosEquipped[size_t(row) * 2 * cColumn + 2 * col + 1] = pr->I32("entryIndex", int(col));
            }
        }
        if (!FReadAugmentEntries(pr, psgw, aiPosEquipped, cColumn))
            return false;

        const uint32_t cPassive = pr->U32("m_afPassive");
        if (!pr->FCountFits(cPassive, 5))
            return false;
        for (uint32_t i = 0; i < cPassive; ++i) {
            int32_t k = -1;
            const bool fKnown = pr->Name(ENUMTYPE_Augpassk, &k, "augpassk", int(i));
            const uint8_t b = pr->U8("flag", int(i));
            if (fKnown && k >= 0)
                psgw->m_afPassive[k] = b;
        }
        const uint32_t cSkinSlot = pr->U32("m_asgwskink");
        if (!pr->FCountFits(cSkinSlot, 20))
            return false;
        for (uint32_t i = 0; i < cSkinSlot; ++i) {
            int32_t slot = -1;
            const bool fSlot = pr->Name(ENUMTYPE_Skinslotk, &slot, "skinslotk", int(i));
            for (int32_t row = 0; row < kcSgwArchetype; ++row) {
                int32_t skin = -1;
                if (pr->Name(ENUMTYPE_Sgwskink, &skin, "sgwskink", row) && fSlot && slot >= 0 && skin != -1)
                    psgw->m_asgwskink[row][slot] = skin;
            }
        }
        const uint32_t cSkin = pr->U32("m_afSkin");
        if (!pr->FCountFits(cSkin, 6))
            return false;
        for (uint32_t i = 0; i < cSkin; ++i) {
            int32_t k = -1;
            const bool fKnown = pr->Name(ENUMTYPE_Sgwskink, &k, "sgwskink", int(i));
            const uint8_t b0 = pr->U8("flag0", int(i));
            const uint8_t b1 = pr->U8("flag1", int(i));
            if (fKnown && k >= 0) {
                psgw->m_afSkin[k][0] = b0;
                psgw->m_afSkin[k][1] = b1;
            }
        }
        psgw->m_qwSagewindA = pr->U64("m_qwSagewindA");
        psgw->m_qwSagewindB = pr->U64("m_qwSagewindB");
        if (v >= kverSagewindC)
            psgw->m_iSagewindC = int16_t(pr->U16("m_iSagewindC"));
        if (FFlagsByte(*pr))
            psgw->m_iSagewindD = pr->I32("m_iSagewindD");
        if (pr->F(kF2) && !FReadWeeklyTable(pr, psgw))
            return false;
    }
    if ((grfPart & kgrfSagewindVars) && !FReadPersistentVars(pr, &psgw->m_mpvar))
        return false;
    if (grfPart & kgrfSagewindList) {
        const uint32_t c = pr->U32("m_aqwSagewind");
        if (!pr->FCountFits(c, 8))
            return false;
        for (uint32_t i = 0; i < c; ++i)
            psgw->m_aqwSagewind.Append(int64_t(pr->U64("m_aqwSagewind", int(i))));
    }
    return !pr->FError();
}
