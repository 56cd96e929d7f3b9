#include "tests/support/savegen.h"

#include "ne/core/hashname.h"
#include "ne/profile/savefeatures.h"

#include <algorithm>
#include <cstring>

namespace qmtest {

namespace {

struct SBytes
{
    std::vector<uint8_t> ab;

    void U8(uint32_t b) { ab.push_back(uint8_t(b)); }
    void U16(uint32_t w) { Le(w, 2); }
    void U24(uint32_t u) { Le(u, 3); }
    void U32(uint32_t u) { Le(u, 4); }
    void U64(uint64_t u) { Le(u, 8); }
    void Float(float fl)
    {
        uint32_t u;
        std::memcpy(&u, &fl, 4);
        U32(u);
    }
    void Str(const std::string &str)
    {
        U32(uint32_t(str.size()));
        ab.insert(ab.end(), str.begin(), str.end());
    }
    void Guard() { U32(0xBADBAD13); }
    void Le(uint64_t u, int cb)
    {
        for (int i = 0; i < cb; ++i)
            ab.push_back(uint8_t(u >> (8 * i)));
    }
};

bool FFlagsBytes(const SSaveGen &g)
{
    return (g.version >= 330 && g.version <= 333) || g.F(0);
}

void WriteSlot(SBytes *pb, const SSaveGen &g, const SSaveGenSlot &s)
{
    pb->U32(s.kind);
    pb->U32(s.id);
    if (s.kind == 1)
        return;
    const uint32_t v = g.version;
    pb->U32(0); // object states
    pb->U32(uint32_t(s.aid.size()));
    for (uint32_t id : s.aid)
        pb->U32(id);
    pb->U32(0); // blocks
    if (g.F(16))
        pb->U32(0);
    pb->U32(0); // shops
    pb->U32(0); // markers
    pb->U64(~0ull);
    for (int i = 0; i < 3; ++i)
        pb->Float(0);
    if (v >= 310) {
        pb->U32(uint32_t(s.apath.size()));
        for (uint64_t qw : s.apath)
            pb->U64(qw);
    } else {
        pb->U32(uint32_t(s.iTaskOld));
    }
    pb->U64(~0ull);
    if (v >= 325)
        pb->Str(s.strClass);
    else
        pb->U32(uint32_t(s.iClassOld));
    pb->U8(0);
    pb->U8(0);
    if (v >= 291)
        pb->Str("Nil");
    if (g.F(14))
        pb->Str(s.strLocation);
    pb->U8(s.cRingStored >= 0 ? uint32_t(s.cRingStored) : uint32_t(s.aiRing.size()));
    for (int32_t n : s.aiRing) {
        for (int i = 0; i < 4; ++i)
            pb->Float(float(n));
        pb->U32(uint32_t(n));
        if (v >= 301)
            pb->U8(1);
    }
    if (v >= 312) {
        for (int i = 0; i < 12; ++i)
            pb->Float(0);
        pb->U32(uint32_t(-1));
        pb->U8(0);
    }
    if (g.F(19))
        pb->U64(~0ull);
    if (g.F(26)) {
        if (g.F(37))
            pb->U64(~0ull);
        pb->U64(~0ull);
    }
    if (g.F(18)) {
        pb->U32(0);
    } else {
        pb->U32(0);
        pb->U32(0);
        if (v >= 313)
            pb->U32(0);
    }
}

// The record of files older than version 285, which the reader drops: one entry with the values,
// two bytes, one pair.
void WriteOldWorld(SBytes *pb, const SSaveGenWorld &w)
{
    pb->Guard();
    pb->U32(uint32_t(-1));
    pb->U32(w.id);
    pb->U16(7);
    pb->U32(w.avEntry.empty() ? 0 : 1);
    if (!w.avEntry.empty()) {
        pb->U8(1);
        pb->U8(4);
        pb->U16(5);
        pb->U8(uint32_t(w.avEntry.size()));
        for (uint16_t n : w.avEntry)
            pb->U16(n);
    }
    pb->U32(2);
    pb->U8(0xAA);
    pb->U8(0xBB);
    pb->U32(1);
    pb->U32(3);
    pb->U32(4);
    pb->U64(w.qwTracked);
    pb->U8(1);
    pb->Guard();
}

void WriteWorld(SBytes *pb, const SSaveGen &g, const SSaveGenWorld &w)
{
    const uint32_t v = g.version;
    if (v < 285) {
        WriteOldWorld(pb, w);
        return;
    }
    pb->Guard();
    pb->U32(w.id);
    if (FFlagsBytes(g))
        pb->U8(3);
    pb->U32(w.avEntry.empty() ? 0 : 1);
    if (!w.avEntry.empty()) {
        pb->U8(1);
        pb->U8(4);
        pb->U16(5);
        if (FFlagsBytes(g))
            pb->U8(2);
        if (g.F(3))
            pb->U8(3);
        pb->U8(uint32_t(w.avEntry.size()));
        for (uint16_t n : w.avEntry)
            pb->U16(n);
    }
    pb->U32(0); // words
    pb->U32(0); // int map
    if (g.F(18)) {
        pb->U32(0);
        pb->U32(0);
    }
    if (!g.F(19))
        pb->U64(w.qwTracked);
    if (v >= 319) {
        pb->U8(uint32_t(w.aqwList.size()));
        for (uint64_t qw : w.aqwList)
            pb->U64(qw);
    }
    pb->U8(0);
    if (g.F(1))
        pb->U8(0);
    pb->Guard();
}

void WriteVars(SBytes *pb, const SSaveGen &g,
               const std::vector<std::pair<uint64_t, std::vector<uint8_t>>> &avar)
{
    const uint32_t v = g.version;
    pb->U32(uint32_t(avar.size()));
    for (const auto &[key, af] : avar) {
        pb->U64(key);
        if ((v >= 332 && v <= 333) || g.F(0)) {
            pb->U32(uint32_t(af.size()));
            for (uint8_t f : af)
                pb->U8(f);
        } else {
            pb->U8(1);
            pb->U8(af.empty() ? 0 : af[0]);
        }
        if (v >= 295)
            pb->U8(0);
        pb->U32(5);
        pb->U8(2);
    }
}

void WriteSagewindMain(SBytes *pb, const SSaveGen &g)
{
    const uint32_t v = g.version;
    if (FFlagsBytes(g))
        pb->U8(1);
    pb->U32(uint32_t(-1));
    pb->U32(0);
    pb->U32(0); // ldk maps
    pb->U32(0); // currencies
    if (g.F(42))
        pb->U32(0);
    if (v >= 289)
        for (int i = 0; i < 4; ++i)
            pb->U8(0);
    for (int i = 0; i < (g.F(39) ? 12 : 8); ++i)
        pb->U32(0);
    pb->U32(0); // per-slot counters
    // Equipped cells: one column in each of the four rows.
    pb->U32(g.aiEquipped.empty() ? 0 : 1);
    if (!g.aiEquipped.empty()) {
        for (int row = 0; row < 4; ++row) {
            pb->Str("Melee");
            pb->U32(uint32_t(row == 0 ? g.aiEquipped[0] : -1));
        }
    }
    pb->U32(uint32_t(g.aaug.size()));
    for (const SSaveGenAugment &a : g.aaug) {
        pb->Str(a.strAugment);
        pb->U32(1);
        pb->U32(2);
        pb->Str(a.strPassive);
        pb->U8(0);
        if (v >= 317)
            pb->U32(uint32_t(-1));
        pb->U8(0);
        pb->U8(uint32_t(a.cPair));
        for (int k = 0; k < a.cPair; ++k) {
            pb->Str(a.strPassive);
            pb->Float(0.5f);
        }
        if (g.F(29))
            pb->U8(0);
        if (g.F(30))
            pb->U32(uint32_t(-1));
        if (g.F(34))
            pb->Str(a.strClosing);
    }
    pb->U32(0); // passives
    pb->U32(0); // skins per slot
    pb->U32(0); // skin flags
    pb->U64(0);
    pb->U64(0);
    if (v >= 327)
        pb->U16(0);
    if (FFlagsBytes(g))
        pb->U32(0);
    if (g.F(2))
        pb->U8(0);
}

} // namespace

bool SSaveGen::F(int i) const
{
    return version == 334 && std::find(aiFeature.begin(), aiFeature.end(), i) != aiFeature.end();
}

std::vector<int> AllSaveFeatures()
{
    std::vector<int> a;
    for (int i = 0; i < kcSaveFeature; ++i)
        a.push_back(i);
    return a;
}

std::vector<uint8_t> SSaveGen::Build() const
{
    const uint32_t v = version;
    SBytes b;
    if (v == 334) {
        b.U32(uint32_t(aiFeature.size() + aidFeatureExtra.size()));
        for (int i : aiFeature)
            b.U64(s_aidSaveFeature[i]);
        for (uint64_t id : aidFeatureExtra)
            b.U64(id);
    } else if (v < 313) {
        b.U32(1);
        b.U32(9);
    }
    b.U32(uint32_t(aslot.size()));
    for (const SSaveGenSlot &s : aslot)
        WriteSlot(&b, *this, s);
    b.Guard();
    b.U32(uint32_t(aworld.size()));
    for (const SSaveGenWorld &w : aworld)
        WriteWorld(&b, *this, w);

    // The profile section.
    for (int i = 0; i < 4; ++i)
        b.U8(0);
    if (v >= 326)
        b.Str(strGdk);
    else
        b.U8(uint8_t(bGdk));
    if (v >= 334)
        b.Str("Ship");
    b.U8(2);
    for (int i = 0; i < 10; ++i)
        b.U32(0);
    if (v >= 326) {
        b.U32(uint32_t(aplaytime.size()));
        for (const auto &[str, fl] : aplaytime) {
            b.Str(str);
            b.Float(fl);
        }
    } else {
        for (float fl : aflPlayOld)
            b.Float(fl);
    }
    b.U8(1);
    b.U8(1);
    if (v >= 297)
        b.U8(0);
    if (v >= 329) {
        b.U8(1);
        b.U8(0);
        b.Str("White");
    }
    if (F(9)) {
        b.U8(0);
        b.U8(0);
    }
    b.U8(0);
    if (v >= 321)
        b.U8(0);
    b.U8(0);
    b.Float(1.0f);
    b.U8(0);
    if (F(31))
        b.U8(0);
    b.U8(0);
    if (v >= 298)
        b.U8(0);
    if (v >= 320)
        b.U8(0);
    if (F(27))
        b.U8(0);
    if (F(28) && !F(41))
        b.U32(0);
    b.U32(uint32_t(strText36.size() + 1));
    b.ab.insert(b.ab.end(), strText36.begin(), strText36.end());
    b.U8(0);
    b.U64(~0ull);
    if (v >= 314)
        b.U64(~0ull);
    b.U64(~0ull);
    if (v >= 324)
        b.U64(~0ull);
    if (v >= 283 && v <= 286)
        b.U8(0);
    b.Str("");
    for (int i = 0; i < 64; ++i)
        b.U8(0);
    b.U32(0);
    b.Float(1);
    b.Float(1);
    b.Float(1);
    if (v >= 293)
        b.Float(1);
    if (v >= 315)
        b.Float(0.5f);
    if (v >= 307)
        b.U8(1);
    if (v < 284) {
        b.U8(0);
    } else {
        b.U8(7); // languages that a load must never take
        b.U8(7);
    }
    b.U64(0);
    b.Float(0);
    b.Float(0);
    b.U32(0);
    b.U8(0xFF);
    b.U8(0xFF);
    if (F(25))
        b.U64(hashAmmo);
    else
        b.U8(bAmmoOld);
    b.U32(0); // id set
    if (v >= 290)
        b.U24(0);
    if (v >= 309)
        b.U8(0);
    if (F(13))
        b.U8(0);
    if (v >= 316)
        b.U8(1);
    if (F(8))
        b.U8(0);
    if (F(35))
        b.U64(uint64_t(HashName("TARGLOCKK_Off")));
    else if (F(21)) {
        b.U8(1);
        b.U8(0);
    }
    if (v >= 318)
        b.U8(0xFF);
    if (F(44))
        b.U8(0);
    if (F(36))
        b.U8(0xFF);
    if (F(46))
        b.U8(1);
    WriteSagewindMain(&b, *this);
    b.Float(0);
    if (F(20) && !F(24))
        b.Float(0);
    if (v >= 304)
        b.U32(0);
    b.U32(0); // gear slots
    b.U32(0); // gear
    if (F(5))
        b.U32(0);
    b.U32(0); // items
    b.U8(0xFF);
    b.U32(uint32_t(acounter.size()));
    for (const auto &[key, n] : acounter) {
        b.U64(key);
        b.U32(uint32_t(n));
    }
    if (v >= 294) {
        b.U32(uGuard24);
        b.U8(0);
    }
    if ((v >= 331 && v <= 333) || (v == 334 && F(0) && !F(2)))
        b.U8(0);
    if (FFlagsBytes(*this))
        b.U8(2);
    WriteVars(&b, *this, avar);
    WriteVars(&b, *this, {});
    if (FFlagsBytes(*this))
        b.U8(4);
    b.U32(0);
    b.U8(1);
    if (F(4))
        b.U8(0);
    if (v >= 323) {
        b.U8(1);
        b.U8(1);
    }
    if (F(7))
        b.U8(0);
    b.U8(0);
    const char *apszHash[] = {"RUMPREF_Default", "RUMPREF_Default", "BTNMAPK_Default", "CONTORK_Default",
                              "STUSK_Default"};
    if (F(43)) {
        b.U64(uint64_t(HashName(apszHash[0])));
        b.U64(uint64_t(HashName(apszHash[1])));
    }
    if (F(17))
        b.U64(uint64_t(HashName(apszHash[2])));
    if (F(23)) {
        b.U64(uint64_t(HashName(apszHash[3])));
        b.U64(uint64_t(HashName(apszHash[4])));
    }
    if (v >= 299) {
        if (F(32))
            b.U64(uint64_t(HashName("MINIGCTLSK_Default")));
        else
            b.U8(0);
    }
    if (v >= 306)
        b.U8(0);
    if (v >= 308)
        b.U8(0);
    if (v >= 303)
        b.U8(0);
    if (F(45))
        b.U8(0);
    if (v >= 328)
        b.U8(0);
    if (v >= 300 && v <= 310)
        b.U8(0);
    if (v < 292)
        b.U32(0);
    if (v >= 286)
        b.U32(0);
    if (!F(10) && fObsoleteBoolF10)
        b.U8(0);
    if (v < 296)
        b.U8(0);
    if (v < 282) {
        for (int i = 0; i < 16; ++i)
            b.U8(0);
        b.U8(0);
    }
    b.U8(0xFF);
    b.U8(1);
    if (v >= 322)
        b.Float(0);
    if (F(38))
        b.U8(0);
    b.U32(uEnd);

    // The header.
    const uint32_t cbHeader = v >= 334 ? 12 : 8;
    std::vector<uint8_t> ab(cbHeader, 0);
    ab.insert(ab.end(), b.ab.begin(), b.ab.end());
    const uint32_t cbTotal = uint32_t(ab.size());
    std::memcpy(ab.data(), &v, 4);
    std::memcpy(ab.data() + 4, &cbTotal, 4);
    if (v >= 334) {
        uint32_t sum = v + cbTotal;
        for (size_t i = 12; i < ab.size(); ++i)
            sum += ab[i];
        sum += fBadChecksum ? 1 : 0;
        std::memcpy(ab.data() + 8, &sum, 4);
    }
    return ab;
}

} // namespace qmtest
