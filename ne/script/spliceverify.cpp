#include "ne/script/spliceverify.h"

#include "ne/core/servicelinks.h"
#include "ne/script/signalhub.h"
#include "ne/script/spliceops.h"
#include "ne/script/splicepropblock.h"
#include "ne/script/splicetype.h"

#include <algorithm>
#include <vector>

namespace {

constexpr const char *kpszVerifyChannel = "Splice";

// The one-word instructions over lists, struct fields, strings and type assertions.
bool FListOrObjectWord(uint8_t op)
{
    static const uint8_t s_aop[] = {50,  51,  52,  53,  54,  134, 135, 148, 149, 156, 158, 159, 160,
                                    161, 162, 163, 164, 165, 167, 168, 170, 171, 192, 193, 194, 195,
                                    196, 197, 198, 199, 200, 201, 202, 206, 208, 209, 210, 213, 214,
                                    215, 216, 217};
    return std::find(std::begin(s_aop), std::end(s_aop), op) != std::end(s_aop);
}

// Operand layouts that decide an instruction's length.
enum ELayout : uint8_t
{
    kUnknown,
    kWord,      // w+4
    kData,      // 1: X bytes at the Y-aligned address after the word
    kW,         // w+8
    kInitLocal, // 4: data at w+8+Y of the kind's size
    kP,         // the 64-bit operand, then on
    kP2,        // two 64-bit operands
    kSkip12,    // 182
    kDelegate,  // 183
    kScope,     // 8, 9
    kSwitch,    // 47
    kQMember,   // 14, 15, 16, 22, 24, 177, 179: resolver delegate (22, 24: record) at q0, next q0+24
    kPMember,   // 20, 21, 23, 25, 26, 178, 180: 24 bytes, resolver delegate, next p0+48
    kLookup,    // 172, 173, 174: the test operands only when X is set
    kWQ2,       // 212: W, then two 64-bit operands at q0
};

ELayout LayoutOf(uint8_t op)
{
    switch (op) {
    case 1:
        return kData;
    case 3:
    case 5:
    case 6:
    case 7:
    case 220:
        return kW;
    case 4:
        return kInitLocal;
    case 11:
    case 185:
    case 189:
    case 169:
    case 19:
    case 191:
    case 141:
        return kP;
    case 27:
    case 28:
    case 29:
    case 30:
    case 31:
    case 34:
    case 166:
        return kP2;
    case 182:
        return kSkip12;
    case 183:
        return kDelegate;
    case 8:
    case 9:
        return kScope;
    case 47:
        return kSwitch;
    case 48:
    case 49:
    case 203:
        return kWord;
    case 17:
    case 18:
    case 32:
    case 33:
    case 136:
    case 137:
    case 157:
        return kP;
    case 14:
    case 15:
    case 16:
    case 22:
    case 24:
    case 177:
    case 179:
        return kQMember;
    case 20:
    case 21:
    case 23:
    case 25:
    case 26:
    case 178:
    case 180:
        return kPMember;
    case 172:
    case 173:
    case 174:
        return kLookup;
    case 212:
        return kWQ2;
    default:
        break;
    }
    if (FListOrObjectWord(op))
        return kWord;
    if (op >= 221)
        return kWord;
    static const uint8_t s_aopWord[] = {
        0,   184, 190, 2,   36,  35,  37,  38,  13,  207, 12,  10,  39,  40,  41,  42,  186, 187,
        188, 175, 176, 43,  44,  45,  46,  205, 211, 204, 55,  56,  61,  62,  74,  75,  84,  85,
        91,  92,  133, 58,  59,  65,  66,  67,  60,  68,  123, 219, 127, 218, 124, 128, 125, 126,
        129, 130, 121, 122, 93,  94,  95,  96,  97,  98,  107, 108, 109, 110, 111, 112, 99,  113,
        115, 117, 100, 114, 116, 118, 101, 102, 103, 104, 105, 106, 119, 120, 57,  63,  64,  69,
        70,  71,  72,  73,  131, 132, 76,  81,  82,  83,  86,  88,  89,  90,  77,  78,  79,  80,
        87,  142, 144, 145, 143, 147, 146, 138, 139, 140, 150, 154, 151, 152, 153, 155, 181};
    return std::find(std::begin(s_aopWord), std::end(s_aopWord), op) != std::end(s_aopWord) ? kWord
                                                                                            : kUnknown;
}

uint32_t CbRoundUp(uint32_t cb, uint32_t cbAlign)
{
    cbAlign = std::max<uint32_t>(cbAlign, 1);
    return (cb + cbAlign - 1) / cbAlign * cbAlign;
}

// The depth of the member, list, struct and string instructions; 0 for the others.
uint32_t CbDistanceListOrObject(const uint8_t *pw)
{
    const uint8_t op = pw[0], x = pw[1], y = pw[2], z = pw[3];
    const uint32_t cbZ = z < kcVark ? uint32_t(VarkSize(z)) : 0;
    // clang-format off
    switch (op) {
    case 14: case 15: case 16: case 17: case 18: case 20: case 21: case 22: case 23: case 24: case 25:
    case 26: case 32: case 33: case 50: case 149: case 167: case 177: case 178: case 206:
        return x;
    case 134: case 135: case 136: case 137: case 172: case 173: case 174: case 200: case 208:
        return 8;
    case 165:
        return 16 * uint32_t(x) + 8;
    case 217:
        return 24;
    case 201:
        return 32;
    case 52:
        return 40;
    case 54: case 158: case 162: case 164: case 213: case 214: case 209:
        return 16;
    case 159: case 170: case 171:
        return 24;
    case 51:
        return 25;
    case 210:
        return 32;
    case 148: case 163: case 166: case 198: case 199: case 215:
        return std::max<uint32_t>(x, y);
    case 216:
        return std::max<uint32_t>(x, 16);
    case 212: {
        const splicetype typeFilter = splicetype(uint16_t(y | z << 8));
        return std::max<uint32_t>({uint32_t(x), typeFilter ? uint32_t(SpliceTypeSize(typeFilter)) : 0u, 1u});
    }
    case 160: case 161: case 53:
        return std::max({uint32_t(x), uint32_t(y), cbZ});
    case 192: case 194: case 196: case 202:
        return std::max<uint32_t>(y, cbZ);
    case 193: case 195: case 197:
        return std::max<uint32_t>(y, 8);
    case 156: {
        if (y >= kcVark)
            return 0;
        const uint32_t cbElems = CbRoundUp(uint32_t(x) * uint32_t(VarkSize(y)), 8);
        return x ? cbElems + CbRoundUp(8, uint32_t(VarkAlign(y))) : 8;
    }
    case 168: {
        if (y >= kcVark)
            return 0;
        const uint32_t cbAlign = std::max(VarkAlign(y), 1);
        const uint32_t p = CbRoundUp(8, cbAlign);
        return p + CbRoundUp(uint32_t(VarkSize(y)), std::max<uint32_t>(cbAlign, 8));
    }
    default:
        return 0;
    }
    // clang-format on
}

// The stack depth the instruction reaches below the top, from its operands or its layout.
uint32_t CbDistance(const uint8_t *pw)
{
    const uint8_t op = pw[0], x = pw[1], y = pw[2], z = pw[3];
    const uint32_t yzu = uint32_t(y | z << 8);
    switch (op) {
    case 35:
    case 38:
    case 143:
    case 147:
    case 146:
    case 138:
    case 139:
    case 207:
    case 27:
    case 28:
    case 30:
    case 31:
        return x;
    case 37:
        return uint32_t(x) + y + z;
    case 13:
        return uint32_t(VarkSize(x)) + yzu;
    case 5:
    case 6:
        return uint32_t(VarkSize(x)) + z;
    case 7:
        return x;
    case 220:
        return uint32_t(VarkSize(x));
    case 41:
        return y;
    case 39:
    case 40:
    case 186:
        return std::max<uint32_t>(kcbSpliceProc, op == 40 ? 0 : x);
    case 29:
    case 34:
        return std::max<uint32_t>(8, x);
    case 19:
        return kcbSpliceProc;
    case 188:
    case 191:
        return 32;
    case 44:
    case 45:
    case 46:
    case 131:
        return 1;
    case 119:
    case 120:
        return 3;
    case 132:
        return 4;
    case 205:
    case 211:
    case 69:
    case 70:
    case 142:
    case 144:
    case 145:
        return 8;
    case 204:
        return 21;
    case 48:
    case 49:
        return 16;
    case 203:
        return 24;
    case 99:
    case 100:
    case 113:
    case 114:
    case 115:
    case 116:
    case 117:
    case 118:
    case 153:
        return 24;
    case 71:
    case 72:
        return 32;
    case 58:
    case 59:
    case 65:
    case 66:
    case 67:
    case 125:
    case 126:
    case 129:
    case 130:
    case 150:
    case 154:
    case 76:
    case 81:
    case 82:
    case 83:
    case 86:
    case 88:
    case 89:
    case 90:
        return 48;
    case 77:
    case 78:
    case 151:
    case 152:
        return 96;
    case 140:
    case 141:
        return 16;
    case 73:
        return 128;
    case 80:
    case 87:
        return 144;
    case 60:
    case 68:
    case 79:
        return 192;
    case 181:
        return 20;
    default:
        break;
    }
    if (uint32_t cb = CbDistanceListOrObject(pw))
        return cb;
    if (LayoutOf(op) == kWord && ((op >= 55 && op <= 133)))
        return 12;
    return 0;
}

struct SScope
{
    uint32_t cbLocals;
    uint32_t cbFrame;
};

class CVerifier
{
public:
    CVerifier(const uint8_t *pbCode, size_t cb, const SSpliceVerifyLimits &limits)
        : m_pbCode(pbCode), m_pbEnd(pbCode + cb), m_limits(limits)
    {
    }

    bool FRun(size_t *pibFault, std::string *pstrError);

private:
    bool FFail(const uint8_t *pw, const std::string &str)
    {
        m_ibFault = size_t(pw - m_pbCode);
        m_strError = str;
        return false;
    }
    const uint8_t *PbNext(const uint8_t *pw);
    bool FInsn(const uint8_t *pw);
    uint32_t CbLocalsAt(uint32_t depth) const
    {
        return depth < m_aryscope.size() ? m_aryscope[m_aryscope.size() - 1 - depth].cbLocals
                                         : m_limits.cbLocals;
    }
    uint32_t CbFrame() const { return m_aryscope.empty() ? m_limits.cbFrame : m_aryscope.back().cbFrame; }
    bool FLocal(const uint8_t *pw, uint32_t depth, int64_t ib, int64_t cb)
    {
        if (ib < 0 || ib + cb > int64_t(CbLocalsAt(depth)))
            return FFail(pw, "local offset outside the storage");
        return true;
    }
    void Branch(const uint8_t *pbTarget) { m_arypbTarget.push_back({pbTarget, m_pwCur}); }

    const uint8_t *m_pbCode;
    const uint8_t *m_pbEnd;
    SSpliceVerifyLimits m_limits;
    std::vector<SScope> m_aryscope;
    std::vector<const uint8_t *> m_arypbInsn;
    std::vector<std::pair<const uint8_t *, const uint8_t *>> m_arypbTarget;
    const uint8_t *m_pwCur = nullptr;
    size_t m_ibFault = 0;
    std::string m_strError;
};

const uint8_t *CVerifier::PbNext(const uint8_t *pw)
{
    const uint8_t op = pw[0], x = pw[1], y = pw[2];
    switch (LayoutOf(op)) {
    case kWord:
        return pw + 4;
    case kData:
        return (y & (y - 1)) ? nullptr : PbAlignUp(PbAlignUp(pw + 4, y ? y : 1) + x, 4);
    case kW:
        return pw + 8;
    case kInitLocal:
        return x < kcVark ? PbAlignUp(pw + 8 + y + VarkSize(x), 4) : nullptr;
    case kP:
        return PbAlignUp(pw + 4, 8) + 8;
    case kP2:
        return PbAlignUp(pw + 4, 8) + 16;
    case kSkip12:
        return pw + 16;
    case kQMember:
        return PbAlignUp(pw + 8, 8) + 24;
    case kPMember:
        return PbAlignUp(pw + 4, 8) + 48;
    case kWQ2:
        return PbAlignUp(pw + 8, 8) + 16;
    case kLookup:
        if (op == 172)
            return x ? PbAlignUp(pw + 4, 8) + 12 : pw + 4;
        if (op == 174)
            return PbAlignUp(pw + 4, 8) + (x ? 28 : 16);
        return PbAlignUp(pw + 4, 8) + (x ? 20 : 8);
    case kDelegate:
        return PbAlignUp(pw + 23, 8) + 8;
    case kScope: {
        const uint8_t *pb = PbAlignUp(x == 1 ? pw + 8 : pw + 4, 8) + 8;
        return PbAlignUp(op == 8 ? pb + 4 : pb, 4);
    }
    case kSwitch: {
        if (pw + 8 > m_pbEnd)
            return nullptr;
        const int32_t n = ReadAt<int32_t>(pw + 4);
        if (n < 0 || n > 65536)
            return nullptr;
        const uint8_t *pb = pw + 8;
        for (int32_t i = 0; i + 1 < n; ++i) {
            pb = PbAlignUp(PbAlignUp(pb, 8) + 8, 2);
            if (pb + 2 > m_pbEnd)
                return nullptr;
            Branch(pb + ReadAt<int16_t>(pb));
            pb += 2;
        }
        if (n > 0) {
            pb = PbAlignUp(pb, 2);
            if (pb + 2 > m_pbEnd)
                return nullptr;
            Branch(pb + ReadAt<int16_t>(pb));
            pb += 2;
        }
        return PbAlignUp(pb, 4);
    }
    default:
        return nullptr;
    }
}

bool CVerifier::FInsn(const uint8_t *pw)
{
    const uint8_t op = pw[0], x = pw[1], y = pw[2], z = pw[3];
    const int16_t yzs = int16_t(uint16_t(y | z << 8));
    const auto fKind = [](uint8_t vk) { return vk < kcVark; };
    switch (op) {
    case 13:
    case 220:
        if (!FVarkIsRef(x))
            return FFail(pw, "kind holds no reference");
        break;
    case 3:
        if (!fKind(z))
            return FFail(pw, "unknown kind");
        break;
    case 4:
    case 5:
    case 6:
    case 47:
        if (!fKind(x))
            return FFail(pw, "unknown kind");
        break;
    case 27:
    case 30:
        if (!fKind(y))
            return FFail(pw, "unknown kind");
        break;
    case 41:
    case 53:
    case 160:
    case 161:
    case 192:
    case 194:
    case 196:
    case 198:
    case 199:
    case 202:
        if (!fKind(z))
            return FFail(pw, "unknown kind");
        break;
    case 50:
    case 156:
    case 168:
    case 206:
        if (!fKind(y))
            return FFail(pw, "unknown kind");
        break;
    case 212:
        if (ReadAt<int32_t>(pw + 4) < 0 || ReadAt<int32_t>(pw + 4) >= kcSignal)
            return FFail(pw, "signal number outside the signal table");
        break;
    default:
        break;
    }
    if (CbDistance(pw) > CbFrame())
        return FFail(pw, "stack distance outside the frame");
    const uint32_t ib = (LayoutOf(op) == kW || op == 4) ? ReadAt<uint32_t>(pw + 4) : 0;
    switch (op) {
    case 3:
        if (!FLocal(pw, 0, ib, x))
            return false;
        break;
    case 4:
        if (!FLocal(pw, 0, ib, VarkSize(x)))
            return false;
        break;
    case 5:
    case 6:
        if (!FLocal(pw, y, ib, VarkSize(x)))
            return false;
        break;
    case 7:
        if (!FLocal(pw, y, ib, x))
            return false;
        break;
    case 220:
        if (!FLocal(pw, y, ib, VarkSize(x)))
            return false;
        break;
    case 207:
        if (!FLocal(pw, 0, yzs, 4))
            return false;
        break;
    case 49:
        // The element's size comes with the list; the instruction checks it when it runs.
        if (!FLocal(pw, 0, uint16_t(yzs), 1))
            return false;
        break;
    case 48:
    case 203:
    case 42:
    case 43:
    case 44:
    case 45:
    case 46:
    case 205:
    case 211:
        Branch(pw + (yzs / 4) * 4);
        break;
    case 8:
    case 9: {
        const uint8_t *pb = PbAlignUp(x == 1 ? pw + 8 : pw + 4, 8) + 8;
        const uint32_t cbLocals = (uint32_t(y | z << 8) + 7) & ~7u;
        m_aryscope.push_back({cbLocals, op == 8 ? ReadAt<uint32_t>(pb) : CbFrame()});
        break;
    }
    case 10:
        if (!m_aryscope.empty())
            m_aryscope.pop_back();
        break;
    default:
        break;
    }
    return true;
}

bool CVerifier::FRun(size_t *pibFault, std::string *pstrError)
{
    bool fOk = m_pbCode && m_pbEnd > m_pbCode && (reinterpret_cast<uintptr_t>(m_pbCode) & 3) == 0;
    if (!fOk)
        FFail(m_pbCode, "no code");
    for (const uint8_t *pw = m_pbCode; fOk && pw < m_pbEnd;) {
        m_pwCur = pw;
        if (pw + 4 > m_pbEnd) {
            fOk = FFail(pw, "instruction cut short");
            break;
        }
        if (LayoutOf(pw[0]) == kUnknown) {
            fOk = FFail(pw, "unknown opcode " + std::to_string(pw[0]));
            break;
        }
        const uint8_t *pbNext = PbNext(pw);
        if (!pbNext || pbNext > m_pbEnd) {
            fOk = FFail(pw, "operands outside the code");
            break;
        }
        m_arypbInsn.push_back(pw);
        fOk = FInsn(pw);
        pw = pbNext;
    }
    for (size_t i = 0; fOk && i < m_arypbTarget.size(); ++i) {
        if (!std::binary_search(m_arypbInsn.begin(), m_arypbInsn.end(), m_arypbTarget[i].first))
            fOk = FFail(m_arypbTarget[i].second, "branch target outside the code");
    }
    if (!fOk) {
        *pibFault = m_ibFault;
        *pstrError = m_strError;
    }
    return fOk;
}

} // namespace

bool FSpliceVerify(const uint8_t *pbCode, size_t cb, const SSpliceVerifyLimits &limits, size_t *pibFault,
                   std::string *pstrError)
{
    CVerifier verifier(pbCode, cb, limits);
    return verifier.FRun(pibFault, pstrError);
}

bool FSpliceCodeAccept(const uint8_t *pbCode, size_t cb, const SSpliceVerifyLimits &limits,
                       const char *pszSource, size_t *pibFault, std::string *pstrError)
{
    size_t ibFault = 0;
    std::string strError;
    if (FSpliceVerify(pbCode, cb, limits, &ibFault, &strError))
        return true;
    CoreLog(kpszVerifyChannel, "Script code of %s refused at offset %zu: %s",
            pszSource ? pszSource : "(unnamed)", ibFault, strError.c_str());
    if (pibFault)
        *pibFault = ibFault;
    if (pstrError)
        *pstrError = strError;
    return false;
}

bool FSpliceVerifyPropertyBlock(const uint8_t *pbCode, size_t cb, size_t *pibFault, std::string *pstrError)
{
    static const uint8_t s_aopBlock[] = {14, 15, 20, 24, 25, 26, 27, 28, 33, 34, 179, 180};
    const uint8_t *pbEnd = pbCode + cb;
    const auto fail = [&](const uint8_t *pw, const char *psz) {
        *pibFault = size_t(pw - pbCode);
        *pstrError = psz;
        return false;
    };
    for (const uint8_t *pw = pbCode ? PbAlignUp(pbCode, 4) : nullptr;;) {
        if (!pw || pw + 4 > pbEnd)
            return fail(pw ? pw : pbCode, "block runs past its section");
        const uint8_t *pbValue = nullptr;
        const uint8_t *pbNext = nullptr;
        if (FSplicePropLayout(pw, pbEnd, &pbValue, &pbNext)) {
            pw = pbNext;
            continue;
        }
        if (std::find(std::begin(s_aopBlock), std::end(s_aopBlock), pw[0]) != std::end(s_aopBlock))
            return fail(pw, "inline value outside the section");
        return true;
    }
}
