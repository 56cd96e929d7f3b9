// The save file: header and checksum, the top level of the body and the profile section.

#include "ne/profile/savefile.h"

#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsettings.h"
#include "ne/core/stream.h"
#include "ne/core/language.h"
#include "ne/online/telemetry.h"
#include "ne/profile/profiledata.h"
#include "ne/profile/savestream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kgrfStreamSave = kfStreamLittleEndian | kfStreamPacked; // 0x12
constexpr int32_t kcCounterMax = 2048;
constexpr uint32_t kverNoFeatureListFirst = 313;
constexpr uint32_t kverDifficultyByName = 326;
constexpr uint32_t kverLanguages = 284;
constexpr uint32_t kverGuard24 = 294;
constexpr uint32_t kverObjectBits = 286;
constexpr int32_t kcSpeakerSetting = 7;
constexpr int32_t kgdkMedium = 1;
constexpr int32_t kcBtnmapkStored = 4;
constexpr uint32_t kgrfWorldBoth = 3;
constexpr uint32_t kgrfSagewindMain = 1;
constexpr uint32_t kgrfSagewindVars = 2;
constexpr uint32_t kgrfSagewindList = 4;
constexpr char kszTextLanguage[] = "TextLanguage";
constexpr char kszAudioLanguage[] = "AudioLanguage";
// The telemetry counters carry 32-bit values: the source id goes as its low word.
constexpr int32_t kidTelemetrySource = int32_t(uint32_t(kidSaveItemSource));

qv::IQvSettings *PSettings()
{
    return qv::FServicesCreated() ? qv::GetSettings() : nullptr;
}

// A stored float outside its range (NaN included) is brought back into it.
float ClampFloat(float fl, float flMin, float flMax, float flDefault)
{
    if (std::isnan(fl))
        return flDefault;
    return std::clamp(fl, flMin, flMax);
}

int32_t ClampIndex(int32_t n, int32_t nMin, int32_t nMax, int32_t nDefault)
{
    return n >= nMin && n <= nMax ? n : nDefault;
}

// The old one-byte ammunition codes.
int32_t AmmokFromOldCode(uint8_t b)
{
    if (b & 0x80)
        return -1;
    if (b <= 13)
        return b;
    if (b == 14)
        return 15;
    if (b <= 25)
        return b + 2;
    return -1;
}

} // namespace

uint32_t SaveChecksum(const uint8_t *pb, int32_t ibStart, int32_t ibEnd, uint32_t version)
{
    uint32_t sum = version + uint32_t(ibEnd);
    for (int32_t ib = ibStart; ib < ibEnd; ++ib)
        sum += pb[ib];
    return sum;
}

// Writing

namespace {

void WriteProfileSection(SSaveWriter *pw, const SProfileData &data, const SSaveDisplay &display)
{
    const SHeroGearState &gear = data.m_gearStory;
    const SModeProgress &mode = data.m_modeStory;
    for (uint8_t b : data.m_afOptionA)
        pw->U8(b);
    pw->Name(ENUMTYPE_Gdk, data.m_gdk);
    pw->Name(ENUMTYPE_Asim, data.m_asim);
    pw->U8(uint32_t(data.m_bOptionA));
    for (uint32_t n : data.m_aiCounterA)
        pw->U32(n);
    pw->U32(kcGdk);
    for (int32_t i = 0; i < kcGdk; ++i) {
        pw->Name(ENUMTYPE_Gdk, i);
        pw->Float(data.m_aflPlayTimeByGdk[i]);
    }
    for (uint8_t b : data.m_afOptionB)
        pw->U8(b);
    pw->U8(data.m_fOptionC);
    pw->Name(ENUMTYPE_Subtitlecolor, data.m_subtitlecolor);
    pw->U8(data.m_fOptionD);
    pw->U8(data.m_fOptionE);
    pw->U8(uint32_t(data.m_bOptionB));
    pw->U8(uint32_t(data.m_bOptionC));
    pw->U8(data.m_fTrackPlayTime);
    pw->Float(data.m_flOptionA);
    for (uint8_t b : data.m_afOptionF)
        pw->U8(b);
    const uint32_t cbText36 = uint32_t(strnlen(gear.m_achText36, kcchText36 - 1)) + 1;
    pw->U32(cbText36);
    pw->pstream->Write(int32_t(cbText36 - 1), gear.m_achText36);
    pw->U8(0);
    for (uint64_t qw : gear.m_aqwProgressB)
        pw->U64(qw);
    const uint32_t cchLocation = uint32_t(strnlen(data.m_achLocation, kcchLocationMax));
    pw->U32(cchLocation);
    pw->pstream->Write(int32_t(cchLocation), data.m_achLocation);
    for (uint8_t b : data.m_afProfileFlag)
        pw->U8(b);
    pw->U32(uint32_t(data.m_iOptionA));
    for (float fl : data.m_aflOptionB)
        pw->Float(fl);
    pw->U8(data.m_fOptionG);
    pw->U8(uint32_t(data.m_iTextLanguage));
    pw->U8(uint32_t(data.m_iAudioLanguage));
    pw->U64(data.m_qwProgressA);
    pw->Float(data.m_flPlayTime);
    pw->Float(data.m_flProgressB);
    pw->U32(data.m_iProgressA);
    pw->U8(uint32_t(data.m_bProgressA));
    pw->U8(uint32_t(gear.m_bProgressE));
    pw->Hash(ENUMTYPE_Ammok, gear.m_ammok);
    pw->U32(uint32_t(data.m_setidA.C()));
    data.m_setidA.ForEach([&](const CHashMap::SNode &node) { pw->U32(uint32_t(node.key)); });
    pw->U24(uint32_t(data.m_iProgressB));
    for (uint8_t b : data.m_afOptionJ)
        pw->U8(b);
    pw->Hash(ENUMTYPE_Targlockk, data.m_targlockk);
    pw->U8(uint32_t(data.m_iOptionB));
    pw->U8(data.m_fOptionK);
    pw->U8(uint32_t(data.m_iOptionC));
    pw->U8(data.m_fOptionL);
    WriteSagewindSection(pw, data.m_sagewind, kgrfSagewindMain);
    pw->Float(mode.m_flProgressC);
    pw->U32(uint32_t(mode.m_iProgressC));
    pw->U32(kcGearslotk);
    for (int32_t slot = 0; slot < kcGearslotk; ++slot) {
        pw->Name(ENUMTYPE_Gearslotk, slot);
        pw->Name(ENUMTYPE_Geark, gear.m_agearkBySlot[slot]);
        pw->U8(gear.m_afGearSlot[slot]);
    }
    pw->U32(kcGeark);
    for (int32_t g = 0; g < kcGeark; ++g) {
        pw->Name(ENUMTYPE_Geark, g);
        pw->U64(gear.m_aqwGear[g]);
        pw->U32(uint32_t(gear.m_aiGearB[g]));
        pw->Name(ENUMTYPE_Cik, gear.m_acikByGear[g]);
        pw->U8(gear.m_afGearA[g]);
        pw->U8(gear.m_afGearC[g]);
    }
    pw->U32(uint32_t(gear.m_aloadout.size()));
    for (const SLoadout &loadout : gear.m_aloadout) {
        for (int32_t slot = 0; slot < kcGearslotk; ++slot) {
            pw->Name(ENUMTYPE_Gearslotk, slot);
            pw->Name(ENUMTYPE_Geark, loadout.m_agearkBySlot[slot]);
            pw->U64(uint64_t(loadout.m_aqwBySlot[slot]));
        }
        pw->U32(uint32_t(loadout.m_agear.C()));
        for (const SLoadoutGear &lg : loadout.m_agear) {
            pw->Name(ENUMTYPE_Geark, lg.m_geark);
            pw->U64(uint64_t(lg.m_value));
        }
    }
    pw->U32(kcCik);
    for (int32_t k = 0; k < kcCik; ++k) {
        pw->Name(ENUMTYPE_Cik, k);
        pw->U32(uint32_t(gear.m_aiGearB[kcGeark + k]));
        pw->U32(uint32_t(mode.m_acItemA[k]));
        pw->U32(k < kcCikSmall ? uint32_t(mode.m_acItemB[k]) : 0);
        pw->U32(uint32_t(mode.m_acItemC[k]));
        pw->U32(k < kcCikSmall ? uint32_t(mode.m_acItemD[k]) : 0);
    }
    pw->U8(uint32_t(gear.m_bProgressF));
    // Cut so that ordinary profiles fit the buffer: the first entries in the map's order.
    const int32_t cCounter = std::min(data.m_mpCounter.C(), kcCounterMax);
    pw->U32(uint32_t(cCounter));
    int32_t iCounter = 0;
    data.m_mpCounter.ForEach([&](const CHashMap::SNode &node) {
        if (iCounter++ >= cCounter)
            return;
        pw->U64(node.key);
        pw->U32(uint32_t(node.value));
    });
    pw->Guard();
    pw->U8(kcOnlineEntry);
    for (int32_t i = 0; i < kcOnlineEntry; ++i) {
        const SOnlineEntry &entry = data.m_aentry24[i];
        pw->U64(entry.m_key);
        pw->Float(entry.m_fl);
        pw->U32(uint32_t(entry.m_a));
        pw->U32(uint32_t(entry.m_b));
        pw->U64(entry.m_qwA);
        pw->U64(data.m_aqwEntryPending[i]);
    }
    WriteSagewindSection(pw, data.m_sagewind, kgrfSagewindVars);
    WritePersistentVars(pw, gear.m_mpvar);
    WriteSagewindSection(pw, data.m_sagewind, kgrfSagewindList);
    for (uint8_t b : data.m_afOptionH)
        pw->U8(b);
    pw->Hash(ENUMTYPE_Rumpref, data.m_rumprefA);
    pw->Hash(ENUMTYPE_Rumpref, data.m_rumprefB);
    pw->Hash(ENUMTYPE_Btnmapk, data.m_btnmapk);
    pw->Hash(ENUMTYPE_Contork, data.m_contork);
    pw->Hash(ENUMTYPE_Stusk, data.m_stusk);
    pw->Hash(ENUMTYPE_Minigctlsk, data.m_minigctlsk);
    for (uint8_t b : data.m_afOptionI)
        pw->U8(b);
    pw->U32(uint32_t(data.m_mpObjectBits.C()));
    data.m_mpObjectBits.ForEach([&](uint64_t key, const SObjectBits &bits) {
        pw->U64(key);
        const int32_t cSub = bits.m_aidSub.C();
        pw->U32(uint32_t(cSub));
        for (int32_t id : bits.m_aidSub)
            pw->U32(uint32_t(id));
        for (int32_t i = 0; i < (cSub + 63) / 64; ++i)
            pw->U64(i < bits.m_aqwBits.C() ? bits.m_aqwBits[i] : 0);
    });
    pw->U8(uint32_t(display.iDisplayA));
    pw->U8(display.fDisplayB);
    pw->Float(display.flHdrBrightness);
    pw->U8(data.m_fProgressC);
    pw->End();
}

} // namespace

void WriteSaveBody(const SProfileData &data, COutStream *pstream, const std::vector<SSaveSlot> &aslot,
                   const SSaveDisplay *pdisplay)
{
    SSaveWriter w{pstream};
    w.U32(kcSaveFeature);
    for (uint64_t id : s_aidSaveFeature)
        w.U64(id);
    w.U32(uint32_t(aslot.size()));
    for (const SSaveSlot &slot : aslot) {
        w.U32(uint32_t(int32_t(int8_t(slot.m_bKind))));
        w.U32(slot.m_id);
        WriteSlotRecord(&w, slot);
    }
    w.Guard();
    w.U32(uint32_t(data.m_aworld.size()));
    for (const SWorldProgress &world : data.m_aworld)
        WriteWorldRecord(&w, world, kgrfWorldBoth);
    const SSaveDisplay displayRecord{data.m_iDisplayA, data.m_fDisplayB, data.m_flHdrBrightness};
    WriteProfileSection(&w, data, pdisplay ? *pdisplay : displayRecord);
    // The languages also live in the settings store, which is where a load takes them from.
    if (qv::IQvSettings *psettings = PSettings()) {
        psettings->SetInt(kszTextLanguage, qv::kSectionRoot, data.m_iTextLanguage);
        psettings->SetInt(kszAudioLanguage, qv::kSectionRoot, data.m_iAudioLanguage);
    }
}

int32_t WriteSaveBuffer(const SProfileData &data, uint8_t *pbBuffer, const SSaveDisplay *pdisplay)
{
    std::memset(pbBuffer, 0, size_t(kcbSaveBuffer));
    CMemOutStream stream(kgrfStreamSave);
    stream.SetBlock(kcbSaveBuffer, pbBuffer, false);
    stream.WriteU32(kverSave);
    stream.WriteU32(0);
    stream.WriteU32(0);
    WriteSaveBody(data, &stream, data.m_aslot, pdisplay);
    if (stream.m_fOverflow)
        return 0;
    const int32_t cbTotal = stream.Position();
    const uint32_t checksum = SaveChecksum(pbBuffer, int32_t(kcbSaveHeader), cbTotal, kverSave);
    const uint32_t au[2] = {uint32_t(cbTotal), checksum};
    std::memcpy(pbBuffer + 4, au, sizeof(au)); // little-endian, as the host
    return cbTotal;
}

// Reading

bool FCheckSaveHeader(const uint8_t *pb, int32_t cbRead, uint32_t *pversion, int32_t *pibBody, int32_t *pcbBody)
{
    if (cbRead < int32_t(kcbSaveHeaderOld))
        return false;
    uint32_t au[3] = {};
    std::memcpy(au, pb, size_t(std::min<int32_t>(cbRead, 12)));
    const uint32_t version = au[0];
    const uint32_t cbTotal = au[1];
    if (version == 0 || cbTotal < kcbSaveHeader || cbTotal > uint32_t(kcbSaveBuffer) || cbTotal > uint32_t(cbRead))
        return false;
    const uint32_t ibBody = version >= kverSaveChecksum ? kcbSaveHeader : kcbSaveHeaderOld;
    if (version >= kverSaveChecksum && au[2] != SaveChecksum(pb, int32_t(kcbSaveHeader), int32_t(cbTotal), version))
        return false;
    *pversion = version;
    *pibBody = int32_t(ibBody);
    *pcbBody = int32_t(cbTotal - ibBody);
    return true;
}

namespace {

// Reads a text of at most cbMax bytes into a fixed field; false when it is longer, or when
// fNul and its last byte is not the terminator.
bool FReadFixedText(SSaveReader *pr, char *pch, uint32_t cbMax, bool fNul, const char *psz)
{
    const uint32_t cb = pr->U32(psz);
    if (cb > cbMax || (fNul && cb == 0) || !pr->FCountFits(cb, 1))
        return false;
    char ach[kcchText36 + 1] = {};
    pr->pstream->ReadBytes(cb, ach);
    if (fNul && ach[cb - 1] != 0)
        return false;
    std::memcpy(pch, ach, cb);
    pch[fNul ? cb - 1 : cb] = 0;
    if (pr->pfTrace)
        std::fprintf(pr->pfTrace, "%*s%s = \"%s\"\n", pr->cIndent * 2, "", psz, pch);
    return true;
}

// The languages from the settings store; the bytes of the file never decide them.
void ReadStoredLanguages(SProfileData *pdata)
{
    qv::IQvSettings *psettings = PSettings();
    if (!psettings)
        return;
    int32_t n = -1;
    if (psettings->GetInt(kszTextLanguage, qv::kSectionRoot, &n))
        pdata->m_iTextLanguage = ClampIndex(n, -1, kcLanguage - 1, -1);
    if (psettings->GetInt(kszAudioLanguage, qv::kSectionRoot, &n))
        pdata->m_iAudioLanguage = ClampIndex(n, -1, kcLanguage - 1, -1);
}

bool FReadGearAndItems(SSaveReader *pr, SProfileData *pdata)
{
    SHeroGearState &gear = pdata->m_gearStory;
    SModeProgress &mode = pdata->m_modeStory;
    const uint32_t v = pr->version;

    const uint32_t cSlot = pr->U32("gearSlots");
    if (!pr->FCountFits(cSlot, 9))
        return false;
    for (uint32_t i = 0; i < cSlot; ++i) {
        int32_t slot = -1;
        int32_t geark = -1;
        const bool fSlot = pr->Name(ENUMTYPE_Gearslotk, &slot, "gearslotk", int(i));
        const bool fGear = pr->Name(ENUMTYPE_Geark, &geark, "geark", int(i));
        const uint8_t b = pr->U8("m_afGearSlot", int(i));
        if (!fSlot || slot < 0)
            continue;
        if (fGear)
            gear.m_agearkBySlot[slot] = geark;
        gear.m_afGearSlot[slot] = b;
    }

    const uint32_t cGear = pr->U32("gear");
    if (!pr->FCountFits(cGear, 25))
        return false;
    for (uint32_t i = 0; i < cGear; ++i) {
        pr->Open("gear", int(i));
        int32_t g = -1;
        const bool fGear = pr->Name(ENUMTYPE_Geark, &g, "geark");
        const uint64_t qw = pr->U64("m_aqwGear");
        const int32_t nTier = pr->I32("m_aiGearB");
        int32_t cik = -1;
        if (!pr->Name(ENUMTYPE_Cik, &cik, "m_acikByGear"))
            cik = -1;
        const uint8_t bA = pr->F(kF22) ? pr->U8("m_afGearA") : 0;
        const uint8_t bC = pr->U8("m_afGearC");
        pr->Close();
        if (!fGear || g < 0)
            continue;
        gear.m_aqwGear[g] = qw;
        gear.m_aiGearB[g] = nTier;
        gear.m_acikByGear[g] = cik;
        gear.m_afGearA[g] = bA;
        gear.m_afGearC[g] = bC;
    }

    if (pr->F(kF5)) {
        const uint32_t cLoadout = pr->U32("m_aloadout");
        if (!pr->FCountFits(cLoadout, uint64_t(cSlot) * 16 + 4))
            return false;
        for (uint32_t i = 0; i < cLoadout; ++i) {
            pr->Open("m_aloadout", int(i));
            SLoadout &loadout = gear.m_aloadout.emplace_back();
            for (uint32_t k = 0; k < cSlot; ++k) {
                int32_t slot = -1;
                int32_t geark = -1;
                const bool fSlot = pr->Name(ENUMTYPE_Gearslotk, &slot, "gearslotk", int(k));
                if (!pr->Name(ENUMTYPE_Geark, &geark, "geark", int(k)))
                    geark = -1;
                const int64_t value = int64_t(pr->U64("value", int(k)));
                if (fSlot && slot >= 0) {
                    loadout.m_agearkBySlot[slot] = geark;
                    loadout.m_aqwBySlot[slot] = value;
                }
            }
            const uint32_t cPair = pr->U32("gearValues");
            if (!pr->FCountFits(cPair, 12))
                return false;
            for (uint32_t k = 0; k < cPair; ++k) {
                int32_t geark = -1;
                const bool fGear = pr->Name(ENUMTYPE_Geark, &geark, "geark", int(k));
                const int64_t value = int64_t(pr->U64("value", int(k)));
                for (SLoadoutGear &lg : loadout.m_agear) {
                    if (fGear && lg.m_geark == geark)
                        lg.m_value = value;
                }
            }
            pr->Close();
            if (pr->FError())
                return false;
        }
    }

    const uint32_t cItem = pr->U32("items");
    if (!pr->FCountFits(cItem, 12))
        return false;
    for (uint32_t i = 0; i < cItem; ++i) {
        pr->Open("items", int(i));
        int32_t k = -1;
        const bool fKnown = pr->Name(ENUMTYPE_Cik, &k, "cik");
        const int32_t nFlags = pr->I32("flags");
        const int32_t nA = pr->I32("m_acItemA");
        const int32_t nB = v >= 302 ? pr->I32("m_acItemB") : 0;
        const int32_t nC = pr->F(kF15) ? pr->I32("m_acItemC") : 0;
        const int32_t nD = pr->F(kF15) ? pr->I32("m_acItemD") : 0;
        pr->Close();
        if (!fKnown || k < 0)
            continue;
        gear.m_aiGearB[kcGeark + k] = nFlags;
        if (mode.m_acItemA[k] != nA)
            TelemetryLogCounter(k, mode.m_acItemA[k], nA, kidTelemetrySource);
        if (mode.m_acItemC[k] != nC)
            TelemetryLogCounter2(k, mode.m_acItemC[k], nC, kidTelemetrySource);
        mode.m_acItemA[k] = nA;
        mode.m_acItemC[k] = nC;
        if (k < kcCikSmall) {
            mode.m_acItemB[k] = nB;
            mode.m_acItemD[k] = nD;
        }
    }
    gear.m_bProgressF = pr->I8("m_bProgressF");
    return !pr->FError();
}

bool FReadOnlineEntries(SSaveReader *pr, SProfileData *pdata)
{
    const uint32_t c = pr->U8("m_aentry24");
    if (!pr->FCountFits(c, 8))
        return false;
    for (uint32_t i = 0; i < c; ++i) {
        SOnlineEntry entry;
        uint64_t qwPending = 0;
        entry.m_key = pr->U64("key", int(i));
        entry.m_fl = pr->Float("value", int(i));
        if (pr->version >= 305)
            entry.m_a = pr->I32("a", int(i));
        if (pr->F(kF12)) {
            entry.m_b = pr->I32("b", int(i));
            entry.m_qwA = pr->U64("qwA", int(i));
            qwPending = pr->U64("pending", int(i));
        } else {
            entry.m_b = 4;
        }
        // Only a full table is taken; any other count is read and dropped.
        if (c == uint32_t(kcOnlineEntry)) {
            pdata->m_aentry24[i] = entry;
            pdata->m_aqwEntryPending[i] = qwPending;
        }
    }
    return !pr->FError();
}

bool FReadObjectBits(SSaveReader *pr, SProfileData *pdata)
{
    const uint32_t c = pr->U32("m_mpObjectBits");
    if (!pr->FCountFits(c, 12))
        return false;
    for (uint32_t i = 0; i < c; ++i) {
        pr->Open("m_mpObjectBits", int(i));
        const uint64_t key = pr->U64("key");
        const uint32_t cSub = pr->U32("subIds");
        const uint64_t cWord = (uint64_t(cSub) + 63) / 64;
        if (!pr->FCountFits(cSub, 4) || !pr->FCountFits(uint64_t(cSub) * 4 + cWord * 8, 1))
            return false;
        SObjectBits *pbits = pdata->m_mpObjectBits.PFindOrAdd(key);
        pbits->m_aidSub.m_c = 0;
        pbits->m_aqwBits.m_c = 0;
        for (uint32_t k = 0; k < cSub; ++k)
            pbits->m_aidSub.Append(pr->I32("subId", int(k)));
        pbits->Resize(int32_t(cSub));
        for (uint64_t k = 0; k < cWord; ++k)
            pbits->m_aqwBits[int(k)] = pr->U64("bits", int(k));
        pbits->Resize(int32_t(cSub)); // bits past the size stay clear
        pr->Close();
        if (pr->FError())
            return false;
    }
    return true;
}

// The profile section; false for a damaged section (result 1).
bool FReadProfileSection(SSaveReader *pr, SProfileData *pdata)
{
    const uint32_t v = pr->version;
    SProfileData &d = *pdata;
    SHeroGearState &gear = d.m_gearStory;
    pr->Open("profile");

    for (int i = 0; i < 4; ++i)
        d.m_afOptionA[i] = pr->U8("m_afOptionA", i);
    if (v >= kverDifficultyByName) {
        int32_t gdk = -1;
        d.m_gdk = pr->Name(ENUMTYPE_Gdk, &gdk, "m_gdk") ? gdk : kgdkMedium;
    } else {
        d.m_gdk = ClampIndex(pr->I8("m_gdk"), -1, kcGdk - 1, kgdkMedium);
    }
    if (v >= kverSave) {
        int32_t asim = -1;
        if (pr->Name(ENUMTYPE_Asim, &asim, "m_asim") && asim >= 0)
            d.m_asim = asim;
    }
    d.m_bOptionA = pr->U8("m_bOptionA");
    for (int i = 0; i < 10; ++i)
        d.m_aiCounterA[i] = pr->U32("m_aiCounterA", i);
    if (v >= kverDifficultyByName) {
        const uint32_t c = pr->U32("m_aflPlayTimeByGdk");
        if (!pr->FCountFits(c, 8))
            return false;
        for (uint32_t i = 0; i < c; ++i) {
            int32_t gdk = -1;
            const bool fKnown = pr->Name(ENUMTYPE_Gdk, &gdk, "gdk", int(i));
            const float fl = pr->Float("playTime", int(i));
            if (fKnown && gdk >= 0)
                d.m_aflPlayTimeByGdk[gdk] = std::trunc(ClampFloat(fl, 0.0f, 3.0e9f, 0.0f));
        }
    } else {
        for (int i = 0; i < 3; ++i)
            d.m_aflPlayTimeByGdk[i] = std::trunc(ClampFloat(pr->Float("m_aflPlayTimeByGdk", i), 0.0f, 3.0e9f, 0.0f));
        d.m_aflPlayTimeByGdk[3] = 0;
    }
    d.m_afOptionB[0] = pr->U8("m_afOptionB", 0);
    d.m_afOptionB[1] = pr->U8("m_afOptionB", 1);
    if (v >= 297)
        d.m_afOptionB[2] = pr->U8("m_afOptionB", 2);
    if (v >= 329) {
        d.m_afOptionB[3] = pr->U8("m_afOptionB", 3);
        d.m_fOptionC = pr->U8("m_fOptionC");
        int32_t color = -1;
        d.m_subtitlecolor = pr->Name(ENUMTYPE_Subtitlecolor, &color, "m_subtitlecolor") ? color : 0;
    }
    if (pr->F(kF9)) {
        d.m_fOptionD = pr->U8("m_fOptionD");
        d.m_fOptionE = pr->U8("m_fOptionE");
    }
    d.m_bOptionB = pr->U8("m_bOptionB");
    if (v >= 321) {
        const int32_t n = pr->U8("m_bOptionC");
        if (n <= 1)
            d.m_bOptionC = n;
    }
    d.m_fTrackPlayTime = pr->U8("m_fTrackPlayTime");
    d.m_flOptionA = ClampFloat(pr->Float("m_flOptionA"), 0.0f, 100.0f, 1.0f);
    d.m_afOptionF[0] = pr->U8("m_afOptionF", 0);
    if (pr->F(kF31))
        d.m_afOptionF[1] = pr->U8("m_afOptionF", 1);
    d.m_afOptionF[2] = pr->U8("m_afOptionF", 2);
    if (v >= 298)
        d.m_afOptionF[3] = pr->U8("m_afOptionF", 3);
    if (v >= 320)
        d.m_afOptionF[4] = pr->U8("m_afOptionF", 4);
    if (pr->F(kF27))
        d.m_afOptionF[5] = pr->U8("m_afOptionF", 5);
    if (pr->F(kF28) && !pr->F(kF41))
        pr->Skip(4, "obsolete");
    if (!FReadFixedText(pr, gear.m_achText36, kcchText36, true, "m_achText36"))
        return false;
    gear.m_aqwProgressB[0] = pr->U64("m_aqwProgressB", 0);
    if (v >= 314)
        gear.m_aqwProgressB[1] = pr->U64("m_aqwProgressB", 1);
    gear.m_aqwProgressB[2] = pr->U64("m_aqwProgressB", 2);
    gear.m_aqwProgressB[3] = v >= 324 ? pr->U64("m_aqwProgressB", 3) : gear.m_aqwProgressB[2];
    if (v >= 283 && v <= 286)
        pr->Skip(1, "obsolete");
    if (!FReadFixedText(pr, d.m_achLocation, kcchLocationMax, false, "m_achLocation"))
        return false;
    for (int i = 0; i < 64; ++i)
        d.m_afProfileFlag[i] = pr->U8("m_afProfileFlag", i);
    d.m_iOptionA = ClampIndex(pr->I32("m_iOptionA"), 0, kcSpeakerSetting - 1, 0);
    const SProfileOptions optionsDefault;
    for (int i = 0; i < 5; ++i) {
        if (i == 3 && v < 293)
            break;
        if (i == 4 && v < 315)
            break;
        d.m_aflOptionB[i] = ClampFloat(pr->Float("m_aflOptionB", i), 0.0f, 1.0f, optionsDefault.m_aflOptionB[i]);
    }
    if (v >= 307)
        d.m_fOptionG = pr->U8("m_fOptionG");
    if (v < kverLanguages) {
        pr->Skip(1, "obsolete");
    } else {
        pr->Skip(2, "languages (the settings store decides them)");
        ReadStoredLanguages(pdata);
    }
    d.m_qwProgressA = pr->U64("m_qwProgressA");
    d.m_flPlayTime = ClampFloat(pr->Float("m_flPlayTime"), 0.0f, 3.0e9f, 0.0f);
    d.m_flProgressB = pr->Float("m_flProgressB");
    d.m_iProgressA = pr->U32("m_iProgressA");
    d.m_bProgressA = pr->I8("m_bProgressA");
    gear.m_bProgressE = pr->I8("m_bProgressE");
    if (pr->F(kF25)) {
        int32_t ammok = -1;
        gear.m_ammok = pr->Hash(ENUMTYPE_Ammok, &ammok, "m_ammok") ? ammok : -1;
    } else {
        gear.m_ammok = AmmokFromOldCode(pr->U8("m_ammok"));
    }
    const uint32_t cId = pr->U32("m_setidA");
    if (!pr->FCountFits(cId, 4))
        return false;
    for (uint32_t i = 0; i < cId; ++i)
        SetAdd(&d.m_setidA, pr->U32("m_setidA", int(i)));
    if (v >= 290)
        d.m_iProgressB = int32_t(pr->U24("m_iProgressB"));
    if (v >= 309)
        d.m_afOptionJ[0] = pr->U8("m_afOptionJ", 0);
    d.m_afOptionJ[1] = pr->F(kF13) ? pr->U8("m_afOptionJ", 1) : d.m_afOptionJ[0];
    if (v >= 316)
        d.m_afOptionJ[2] = pr->U8("m_afOptionJ", 2);
    if (pr->F(kF8))
        d.m_afOptionJ[3] = pr->U8("m_afOptionJ", 3);
    if (pr->F(kF35)) {
        int32_t targlockk = 0;
        d.m_targlockk = pr->Hash(ENUMTYPE_Targlockk, &targlockk, "m_targlockk") ? targlockk : 0;
    } else if (pr->F(kF21)) {
        const bool fA = pr->U8("m_targlockk.a") != 0;
        const bool fB = pr->U8("m_targlockk.b") != 0;
        d.m_targlockk = fA && fB ? 2 : fA ? 1 : 0;
    }
    d.m_iOptionB = v >= 318 ? pr->I8("m_iOptionB") : 0;
    if (pr->F(kF44))
        d.m_fOptionK = pr->U8("m_fOptionK");
    if (pr->F(kF36))
        d.m_iOptionC = pr->I8("m_iOptionC");
    if (pr->F(kF46))
        d.m_fOptionL = pr->U8("m_fOptionL");
    if (pr->FError())
        return false;

    pr->Open("sagewind");
    const bool fSagewind = FReadSagewindSection(pr, &d.m_sagewind, kgrfSagewindMain);
    pr->Close();
    if (!fSagewind)
        return false;
    d.m_modeStory.m_flProgressC = pr->Float("m_flProgressC");
    if (pr->F(kF20) && !pr->F(kF24))
        pr->Skip(4, "obsolete");
    if (v >= 304)
        d.m_modeStory.m_iProgressC = pr->I32("m_iProgressC");
    if (!FReadGearAndItems(pr, pdata))
        return false;

    const uint32_t cCounter = pr->U32("m_mpCounter");
    if (!pr->FCountFits(cCounter, 12))
        return false;
    for (uint32_t i = 0; i < cCounter; ++i) {
        const uint64_t key = pr->U64("key", int(i));
        UpsertMap(&d.m_mpCounter, key, uint32_t(pr->I32("value", int(i))));
    }
    if (v >= kverGuard24) {
        if (!pr->FGuard("guard") || !FReadOnlineEntries(pr, pdata))
            return false;
    }
    if ((v >= 331 && v <= 333) || (v == kverSave && pr->F(kF0) && !pr->F(kF2))) {
        if (!FReadWeeklyTable(pr, &d.m_sagewind))
            return false;
    }
    pr->Open("sagewind");
    bool fRest = FReadSagewindSection(pr, &d.m_sagewind, kgrfSagewindVars);
    pr->Close();
    fRest = fRest && FReadPersistentVars(pr, &gear.m_mpvar);
    pr->Open("sagewind");
    fRest = fRest && FReadSagewindSection(pr, &d.m_sagewind, kgrfSagewindList);
    pr->Close();
    if (!fRest)
        return false;

    d.m_afOptionH[0] = pr->U8("m_afOptionH", 0);
    if (pr->F(kF4))
        d.m_afOptionH[1] = pr->U8("m_afOptionH", 1);
    if (v >= 323) {
        d.m_afOptionH[2] = pr->U8("m_afOptionH", 2);
        d.m_afOptionH[3] = pr->U8("m_afOptionH", 3);
    }
    if (pr->F(kF7))
        d.m_afOptionH[4] = pr->U8("m_afOptionH", 4);
    d.m_afOptionH[5] = pr->U8("m_afOptionH", 5);
    auto readHash = [&](int32_t type, int32_t *pvalue, const char *psz) {
        int32_t value = 0;
        *pvalue = pr->Hash(type, &value, psz) ? value : 0;
    };
    if (pr->F(kF43)) {
        readHash(ENUMTYPE_Rumpref, &d.m_rumprefA, "m_rumprefA");
        readHash(ENUMTYPE_Rumpref, &d.m_rumprefB, "m_rumprefB");
    }
    if (pr->F(kF17)) {
        readHash(ENUMTYPE_Btnmapk, &d.m_btnmapk, "m_btnmapk");
        d.m_btnmapk = ClampIndex(d.m_btnmapk, 0, kcBtnmapkStored - 1, 0);
    }
    if (pr->F(kF23)) {
        readHash(ENUMTYPE_Contork, &d.m_contork, "m_contork");
        readHash(ENUMTYPE_Stusk, &d.m_stusk, "m_stusk");
    }
    if (v >= 299) {
        if (pr->F(kF32))
            readHash(ENUMTYPE_Minigctlsk, &d.m_minigctlsk, "m_minigctlsk");
        else
            d.m_minigctlsk = pr->U8("m_minigctlsk") != 0 ? 1 : 0;
    }
    if (v >= 306)
        d.m_afOptionI[0] = pr->U8("m_afOptionI", 0);
    if (v >= 308)
        d.m_afOptionI[1] = pr->U8("m_afOptionI", 1);
    if (v >= 303)
        d.m_afOptionI[2] = pr->U8("m_afOptionI", 2);
    if (pr->F(kF45))
        d.m_afOptionI[3] = pr->U8("m_afOptionI", 3);
    if (v >= 328)
        d.m_afOptionI[4] = pr->U8("m_afOptionI", 4);
    if (v >= 300 && v <= 310)
        pr->Skip(1, "obsolete");
    if (v < 292) {
        const int32_t c = pr->I32("obsolete");
        if (c < 0 || !pr->FCountFits(uint64_t(c), 12))
            return false;
        pr->Skip(12ull * uint64_t(c), "obsolete");
    }
    if (v >= kverObjectBits && !FReadObjectBits(pr, pdata))
        return false;
    if (!pr->F(kF10))
        pr->Skip(1, "obsolete");
    if (v < 296)
        pr->Skip(1, "obsolete");
    if (v < 282) {
        pr->Skip(16, "obsolete");
        pr->Skip(pr->U8("obsolete"), "obsolete");
    }
    d.m_iDisplayA = pr->I8("m_iDisplayA");
    d.m_fDisplayB = pr->U8("m_fDisplayB");
    if (!pr->F(kF47))
        d.m_fDisplayB = 1;
    if (v >= 322)
        d.m_flHdrBrightness = ClampFloat(pr->Float("m_flHdrBrightness"), 0.0f, 1.0f, 0.0f);
    if (pr->F(kF38)) {
        d.m_fProgressC = pr->U8("m_fProgressC");
        d.m_fProgressD = 0;
    }
    const uint32_t uEnd = pr->U32("end");
    pr->Close();
    return uEnd == 0xDEADFEED && !pr->FError();
}

} // namespace

int32_t ReadSaveBody(SProfileData *pdata, CInStream *pstream, uint32_t version, std::vector<SSaveSlot> *paslot,
                     FILE *pfTrace)
{
    if (version > kverSave)
        return SAVEREAD_TooNew;
    if (version < kverSaveOldest)
        return SAVEREAD_TooOld;
    SSaveReader r;
    r.pstream = pstream;
    r.version = version;
    r.pfTrace = pfTrace;

    if (version == kverSave) {
        const uint32_t c = r.U32("features");
        if (!r.FCountFits(c, 8))
            return SAVEREAD_Corrupt;
        for (uint32_t i = 0; i < c; ++i) {
            const int32_t iFeature = SaveFeatureIndex(r.U64("feature", int(i)));
            if (iFeature < 0)
                return SAVEREAD_TooNew;
            r.grfFeature |= 1ull << iFeature;
        }
    } else if (version < kverNoFeatureListFirst) {
        const uint32_t c = r.U32("obsoleteFeatures");
        if (!r.FCountFits(c, 4))
            return SAVEREAD_Corrupt;
        r.Skip(4ull * c, "obsoleteFeatures");
    }

    const uint32_t cSlot = r.U32("slots");
    if (!r.FCountFits(cSlot, 8))
        return SAVEREAD_Corrupt;
    for (uint32_t i = 0; i < cSlot; ++i) {
        r.Open("slot", int(i));
        const uint8_t bKind = uint8_t(r.U32("kind"));
        const uint32_t id = r.U32("id");
        SSaveSlot *pslot = nullptr;
        for (SSaveSlot &slot : *paslot) {
            if (slot.m_bKind == bKind && slot.m_id == id)
                pslot = &slot;
        }
        if (!pslot)
            pslot = &paslot->emplace_back(bKind, id);
        if (!FReadSlotRecord(&r, pslot))
            return SAVEREAD_Corrupt;
        r.Close();
    }
    r.U32("guard");
    const uint32_t cWorld = r.U32("worlds");
    if (!r.FCountFits(cWorld, 10))
        return SAVEREAD_Corrupt;
    for (uint32_t i = 0; i < cWorld; ++i) {
        r.Open("world", int(i));
        SWorldProgress world;
        uint64_t qwTracked = ~0ull;
        if (!FReadWorldRecord(&r, &world, kgrfWorldBoth, &qwTracked))
            return SAVEREAD_Corrupt;
        r.Close();
        if (version < 285)
            continue; // the obsolete record is dropped
        if (!r.F(kF19)) {
            for (SSaveSlot &slot : *paslot) {
                if (slot.m_id == world.m_id)
                    slot.m_qwTracked = qwTracked;
            }
        }
        pdata->m_aworld.push_back(std::move(world));
    }
    if (!FReadProfileSection(&r, pdata))
        return SAVEREAD_Corrupt;
    return SAVEREAD_Ok;
}

int32_t ReadSaveFile(const uint8_t *pb, int32_t cbRead, SProfileData *pdata, FILE *pfTrace)
{
    uint32_t version = 0;
    int32_t ibBody = 0;
    int32_t cbBody = 0;
    if (!FCheckSaveHeader(pb, cbRead, &version, &ibBody, &cbBody))
        return SAVEREAD_Corrupt;
    CMemInStream stream(kgrfStreamSave);
    stream.SetBlock(uint64_t(cbBody), pb + ibBody, false, 0);
    return ReadSaveBody(pdata, &stream, version, &pdata->m_aslot, pfTrace);
}

grfsavefeature SaveFileFeatures(const uint8_t *pb, int32_t cbRead)
{
    uint32_t version = 0;
    int32_t ibBody = 0;
    int32_t cbBody = 0;
    if (!FCheckSaveHeader(pb, cbRead, &version, &ibBody, &cbBody) || version != kverSave)
        return 0;
    CMemInStream stream(kgrfStreamSave);
    stream.SetBlock(uint64_t(cbBody), pb + ibBody, false, 0);
    grfsavefeature grf = 0;
    const uint32_t c = stream.ReadU32();
    for (uint32_t i = 0; i < c && !stream.FError(); ++i) {
        const int32_t iFeature = SaveFeatureIndex(stream.ReadU64());
        if (iFeature >= 0)
            grf |= 1ull << iFeature;
    }
    return grf;
}
