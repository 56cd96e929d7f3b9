#include "tools/tgc/tgc.h"

#include "ne/core/hashname.h"
#include "ne/damage/blackboardpredicate.h"
#include "ne/mission/taskgraph.h"
#include "ne/mission/taskgraphimage.h"
#include "ne/script/splicetype.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

namespace {

struct STerm
{
    int16_t op;
    uint8_t grf;
    std::vector<uint64_t> akey;
    uint64_t qwB;
};

struct SElemDef
{
    STaskElement elem;
    std::vector<STerm> aterm; // a rule's terms
    std::vector<uint8_t> abBits; // a bit list's bytes
    std::string strWorld;        // a world origin's world name
};

struct SNodeDef
{
    std::string label;
    uint64_t hash = 0;
    int iParent = -1;
    bool fAlias = false;
    bool fCloseOnFinish = false;
    uint32_t kind = 0;
    uint32_t reward = 0; // the reward kind of its completion experience
    int weight = -1;
    int pool = 0;
    int iFirst = -1;
    int iLast = -1;
    // Dynamic-branch slots in declaration order: the key and its candidate instances.
    std::vector<std::pair<uint64_t, std::vector<int>>> abranch;
};

struct SInstDef
{
    std::string label;
    uint64_t hash = 0;
    int iNode = -1;
    uint8_t join = TGTRLK_AllPrevTasks;
    uint8_t save = 0;
    uint8_t outcome = 255;
    int8_t mode = -1;
    bool fHostOnly = false;
    bool fCarry = false;
    bool fLists = false;
    int branch = -1;
    uint8_t closek = 255;
    int iCloseA = 0;
    int iCloseB = 0;
    std::vector<int> anext, aprev, awatch;
    std::vector<SElemDef> aelem;
};

struct SGraph
{
    std::vector<SNodeDef> anode;
    std::vector<SInstDef> ainst;
    std::vector<STaskFact> afact;
    std::vector<int> aentry, aauto;
    std::vector<std::vector<std::string>> aconfig;
    uint8_t afPool[kcRewardPool] = {};
};

uint64_t Hash(const std::string &str)
{
    return uint64_t(HashName(str.c_str()));
}

// The image being laid out: records at offsets, pointer fields noted for the fix-up list.
class CImageWriter
{
public:
    uint32_t Alloc(size_t cb)
    {
        const size_t off = (m_ab.size() + 7) & ~size_t(7);
        m_ab.resize(off + ((cb + 7) & ~size_t(7)), 0);
        return uint32_t(off);
    }
    template <class T> void Put(uint32_t off, const T &t) { std::memcpy(&m_ab[off], &t, sizeof(T)); }
    void Pointer(uint32_t offField, uint32_t offTarget)
    {
        const uint64_t qw = offTarget;
        std::memcpy(&m_ab[offField], &qw, 8);
        m_afixup.push_back(offField);
    }
    uint32_t String(const std::string &str)
    {
        const uint32_t off = Alloc(str.size() + 1);
        std::memcpy(&m_ab[off], str.c_str(), str.size() + 1);
        return off;
    }
    void Blob(std::vector<uint8_t> *pblob) const
    {
        pblob->clear();
        const uint32_t aHeader[4] = {0, uint32_t(m_ab.size()), uint32_t(m_afixup.size()), 0};
        pblob->resize(kcbTaskGraphBlobHeader);
        std::memcpy(pblob->data(), aHeader, sizeof(aHeader));
        std::memcpy(pblob->data(), kszTaskGraphBlobMagic, 4);
        pblob->insert(pblob->end(), m_ab.begin(), m_ab.end());
        for (uint32_t off : m_afixup) {
            const uint8_t *pb = reinterpret_cast<const uint8_t *>(&off);
            pblob->insert(pblob->end(), pb, pb + 4);
        }
    }

    std::vector<uint8_t> m_ab;
    std::vector<uint32_t> m_afixup;
};

class CParser
{
public:
    bool FParse(const std::string &text, SGraph *pgraph, std::string *pstrError)
    {
        m_pgraph = pgraph;
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            ++m_iLine;
            const size_t iHash = line.find('#');
            if (iHash != std::string::npos)
                line.erase(iHash);
            std::istringstream words(line);
            std::vector<std::string> aword;
            for (std::string word; words >> word;)
                aword.push_back(word);
            if (aword.empty())
                continue;
            if (!FStatement(aword)) {
                *pstrError = "line " + std::to_string(m_iLine) + ": " + m_strError;
                return false;
            }
        }
        return true;
    }

private:
    bool Fail(const std::string &str)
    {
        m_strError = str;
        return false;
    }

    int INode(const std::string &label) const
    {
        for (size_t i = 0; i < m_pgraph->anode.size(); ++i) {
            if (m_pgraph->anode[i].label == label)
                return int(i);
        }
        return -1;
    }

    int IInst(const std::string &label) const
    {
        for (size_t i = 0; i < m_pgraph->ainst.size(); ++i) {
            if (m_pgraph->ainst[i].label == label)
                return int(i);
        }
        return -1;
    }

    static bool FOption(const std::string &word, const char *pszKey, std::string *pstrValue)
    {
        const size_t cch = std::strlen(pszKey);
        if (word.compare(0, cch, pszKey) != 0 || word.size() <= cch || word[cch] != '=')
            return false;
        *pstrValue = word.substr(cch + 1);
        return true;
    }

    static bool FInt(const std::string &str, long *pn)
    {
        char *pchEnd = nullptr;
        *pn = std::strtol(str.c_str(), &pchEnd, 0);
        return !str.empty() && *pchEnd == '\0';
    }

    bool FValue(const std::string &type, const std::string &value, STaskVariantRaw *pvar)
    {
        *pvar = STaskVariantRaw{};
        if (type == "float") {
            const float r = std::strtof(value.c_str(), nullptr);
            uint32_t u;
            std::memcpy(&u, &r, 4);
            pvar->type = kSpliceTypeFloat;
            pvar->payload = u;
            return true;
        }
        long n;
        if (!FInt(value, &n))
            return Fail("bad value " + value);
        pvar->type = type == "bool" ? kSpliceTypeBool : type == "int" ? kSpliceTypeInt : 0;
        if (pvar->type == 0)
            return Fail("unknown type " + type);
        pvar->payload = uint32_t(int32_t(n));
        return true;
    }

    bool FStatement(const std::vector<std::string> &aword)
    {
        const std::string &verb = aword[0];
        if (verb == "node")
            return FNode(aword);
        if (verb == "inst")
            return FInst(aword);
        if (verb == "next") {
            const int iFrom = aword.size() >= 3 ? IInst(aword[1]) : -1;
            if (iFrom < 0)
                return Fail("next needs a known instance and successors");
            for (size_t i = 2; i < aword.size(); ++i) {
                const int iTo = IInst(aword[i]);
                if (iTo <= iFrom)
                    return Fail("successor " + aword[i] + " unknown or not declared after " + aword[1]);
                m_pgraph->ainst[size_t(iFrom)].anext.push_back(iTo);
                m_pgraph->ainst[size_t(iTo)].aprev.push_back(iFrom);
            }
            return true;
        }
        if (verb == "branch") {
            const int inode = aword.size() >= 3 ? INode(aword[1]) : -1;
            if (inode < 0)
                return Fail("branch NODE KEY INST...");
            std::vector<int> aiinst;
            for (size_t i = 3; i < aword.size(); ++i) {
                const int iinst = IInst(aword[i]);
                if (iinst < 0)
                    return Fail("unknown instance " + aword[i]);
                aiinst.push_back(iinst);
            }
            m_pgraph->anode[size_t(inode)].abranch.emplace_back(Hash(aword[2]), aiinst);
            return true;
        }
        if (verb == "close") {
            const int i = aword.size() >= 3 ? IInst(aword[1]) : -1;
            const int iA = aword.size() >= 3 ? IInst(aword[2]) : -1;
            const int iB = aword.size() >= 4 ? IInst(aword[3]) : -1;
            if (i < 0 || iA < 0 || (aword.size() >= 4 && iB < 0))
                return Fail("close needs known instances");
            SInstDef &inst = m_pgraph->ainst[size_t(i)];
            inst.closek = iB < 0 ? 0 : 1;
            inst.iCloseA = iA;
            inst.iCloseB = iB < 0 ? 0 : iB;
            m_pgraph->ainst[size_t(iA)].awatch.push_back(i);
            if (iB >= 0)
                m_pgraph->ainst[size_t(iB)].awatch.push_back(i);
            return true;
        }
        if (verb == "fact") {
            if (aword.size() != 4)
                return Fail("fact NAME TYPE VALUE");
            STaskFact fact{Hash(aword[1]), {}};
            if (!FValue(aword[2], aword[3], &fact.m_var))
                return false;
            m_pgraph->afact.push_back(fact);
            return true;
        }
        if (verb == "elem")
            return FElem(aword);
        if (verb == "entry" || verb == "autoroot") {
            for (size_t i = 1; i < aword.size(); ++i) {
                const int iinst = IInst(aword[i]);
                if (iinst < 0)
                    return Fail("unknown instance " + aword[i]);
                (verb == "entry" ? m_pgraph->aentry : m_pgraph->aauto).push_back(iinst);
            }
            return true;
        }
        if (verb == "pool") {
            long n;
            if (aword.size() != 2 || !FInt(aword[1], &n) || n < 0 || n >= kcRewardPool)
                return Fail("pool 0..9");
            m_pgraph->afPool[n] = 1;
            return true;
        }
        if (verb == "config") {
            m_pgraph->aconfig.emplace_back(aword.begin() + 1, aword.end());
            return true;
        }
        return Fail("unknown statement " + verb);
    }

    bool FNode(const std::vector<std::string> &aword)
    {
        if (aword.size() < 2 || INode(aword[1]) >= 0)
            return Fail("node needs a new label");
        SNodeDef node;
        node.label = aword[1];
        node.hash = Hash(aword[1]);
        for (size_t i = 2; i < aword.size(); ++i) {
            std::string value;
            long n = 0;
            if (FOption(aword[i], "name", &value)) {
                node.hash = Hash(value);
            } else if (FOption(aword[i], "parent", &value)) {
                node.iParent = INode(value);
                if (node.iParent < 0)
                    return Fail("unknown parent " + value);
            } else if (aword[i] == "alias") {
                node.fAlias = true;
            } else if (aword[i] == "closeonfinish") {
                node.fCloseOnFinish = true;
            } else if (FOption(aword[i], "kind", &value) && FInt(value, &n)) {
                node.kind = uint32_t(n);
            } else if (FOption(aword[i], "weight", &value) && FInt(value, &n)) {
                node.weight = int(n);
            } else if (FOption(aword[i], "reward", &value) && FInt(value, &n)) {
                node.reward = uint32_t(n);
            } else if (FOption(aword[i], "pool", &value) && FInt(value, &n)) {
                node.pool = int(n);
            } else if (FOption(aword[i], "first", &value) || FOption(aword[i], "last", &value)) {
                const int iinst = IInst(value);
                if (iinst < 0)
                    return Fail("first and last name instances declared before the node");
                (aword[i][0] == 'f' ? node.iFirst : node.iLast) = iinst;
            } else {
                return Fail("unknown node option " + aword[i]);
            }
        }
        m_pgraph->anode.push_back(node);
        return true;
    }

    bool FInst(const std::vector<std::string> &aword)
    {
        if (aword.size() < 2 || IInst(aword[1]) >= 0)
            return Fail("inst needs a new label");
        SInstDef inst;
        inst.label = aword[1];
        inst.hash = Hash(aword[1]);
        for (size_t i = 2; i < aword.size(); ++i) {
            std::string value;
            long n = 0;
            if (FOption(aword[i], "name", &value)) {
                inst.hash = Hash(value);
            } else if (aword[i] == "unnamed") {
                inst.hash = ~0ull;
            } else if (FOption(aword[i], "node", &value)) {
                inst.iNode = INode(value);
                if (inst.iNode < 0)
                    return Fail("unknown node " + value);
            } else if (FOption(aword[i], "join", &value)) {
                if (value == "all")
                    inst.join = TGTRLK_AllPrevTasks;
                else if (value == "any")
                    inst.join = TGTRLK_AnyPrevTask;
                else if (FInt(value, &n))
                    inst.join = uint8_t(n);
                else
                    return Fail("join all, any or a number");
            } else if (FOption(aword[i], "save", &value) && FInt(value, &n)) {
                inst.save = uint8_t(n);
            } else if (FOption(aword[i], "outcome", &value) && FInt(value, &n)) {
                inst.outcome = uint8_t(n);
            } else if (FOption(aword[i], "mode", &value) && FInt(value, &n)) {
                inst.mode = int8_t(n);
            } else if (FOption(aword[i], "branch", &value) && FInt(value, &n)) {
                inst.branch = int(n);
            } else if (aword[i] == "hostonly") {
                inst.fHostOnly = true;
            } else if (aword[i] == "carry") {
                inst.fCarry = true;
            } else if (aword[i] == "lists") {
                inst.fLists = true;
            } else {
                return Fail("unknown instance option " + aword[i]);
            }
        }
        m_pgraph->ainst.push_back(inst);
        return true;
    }

    bool FTerm(const std::string &wordIn, STerm *pterm)
    {
        std::string word = wordIn;
        pterm->grf = 0;
        if (!word.empty() && word[0] == '!') {
            pterm->grf |= kgrfPredNegate;
            word.erase(0, 1);
        }
        const size_t iColon = word.find(':');
        const size_t iEq = word.find('=');
        if (iColon == std::string::npos || iEq == std::string::npos || iEq < iColon)
            return Fail("rule term KIND:NAME=VALUE");
        const std::string kind = word.substr(0, iColon);
        const std::string name = word.substr(iColon + 1, iEq - iColon - 1);
        const std::string value = word.substr(iEq + 1);
        long n = 0;
        if (kind == "task") {
            pterm->op = PREDOPK_TaskState;
            pterm->grf |= kgrfPredKeyPath;
            std::string part;
            std::istringstream parts(name);
            while (std::getline(parts, part, '|'))
                pterm->akey.push_back(Hash(part));
            if (pterm->akey.empty() || pterm->akey.size() > size_t(kcTaskPathMax) || !FInt(value, &n))
                return Fail("task:A|B|C=STATE");
            pterm->qwB = uint32_t(int32_t(n));
            return true;
        }
        pterm->akey.push_back(Hash(name));
        if (kind == "int" || kind == "bool") {
            if (!FInt(value, &n))
                return Fail("bad value " + value);
            pterm->op = kind == "int" ? PREDOPK_Int : PREDOPK_Bool;
            pterm->qwB = uint32_t(int32_t(n));
            return true;
        }
        if (kind == "range") {
            const size_t iDots = value.find("..");
            if (iDots == std::string::npos)
                return Fail("range:NAME=LO..HI");
            const float rLow = std::strtof(value.substr(0, iDots).c_str(), nullptr);
            const float rHigh = std::strtof(value.substr(iDots + 2).c_str(), nullptr);
            uint32_t uLow, uHigh;
            std::memcpy(&uLow, &rLow, 4);
            std::memcpy(&uHigh, &rHigh, 4);
            pterm->op = PREDOPK_Range;
            pterm->qwB = uint64_t(uLow) | (uint64_t(uHigh) << 32);
            return true;
        }
        return Fail("unknown rule term " + kind);
    }

    bool FElem(const std::vector<std::string> &aword)
    {
        const int iinst = aword.size() >= 3 ? IInst(aword[1]) : -1;
        if (iinst < 0)
            return Fail("elem needs a known instance and a kind");
        SElemDef def{};
        STaskElement &elem = def.elem;
        const std::string &kind = aword[2];
        long n = 0;
        if (kind == "fact") {
            if (aword.size() < 5)
                return Fail("elem INST fact NAME set TYPE VALUE | add N | sub N");
            elem.m_kind = TASKELEMK_Fact;
            elem.m_hash = Hash(aword[3]);
            if (aword[4] == "set") {
                if (aword.size() != 7 || !FValue(aword[5], aword[6], &elem.m_var))
                    return Fail("elem INST fact NAME set TYPE VALUE");
                elem.m_n = FACTOPK_Set;
            } else if ((aword[4] == "add" || aword[4] == "sub") && aword.size() == 6 && FInt(aword[5], &n)) {
                elem.m_n = aword[4] == "add" ? FACTOPK_Add : FACTOPK_Subtract;
                elem.m_nOperand = int32_t(n);
            } else {
                return Fail("fact operation set, add or sub");
            }
        } else if (kind == "rule") {
            elem.m_kind = TASKELEMK_Rule;
            for (size_t i = 3; i < aword.size(); ++i) {
                STerm term{};
                if (!FTerm(aword[i], &term))
                    return false;
                def.aterm.push_back(term);
            }
        } else if (kind == "auto") {
            elem.m_kind = TASKELEMK_AutoComplete;
            elem.m_n = -1;
            elem.m_nLanguage2Required = -1;
            elem.m_nLanguage2Forbidden = -1;
            for (size_t i = 3; i < aword.size(); ++i) {
                if (aword[i] == "ngp")
                    elem.m_fNewGamePlus = 1;
                else if (aword[i] == "lastgame")
                    elem.m_fLastGame = 1;
                else if (aword[i] == "activity")
                    elem.m_fActivity = 1;
                else
                    return Fail("auto options ngp, lastgame and activity");
            }
        } else if (kind == "flag") {
            elem.m_kind = TASKELEMK_Flag;
            elem.m_bFlag = 1;
        } else if (kind == "bits") {
            // Hex bytes, first byte first: "bits 0104" sets index 0 and index 10.
            if (aword.size() != 4 || aword[3].size() % 2 != 0 || aword[3].size() > 2 * 255)
                return Fail("elem INST bits HEXBYTES");
            for (size_t ich = 0; ich < aword[3].size(); ich += 2) {
                char *pchEnd = nullptr;
                const std::string strByte = aword[3].substr(ich, 2);
                const unsigned long b = std::strtoul(strByte.c_str(), &pchEnd, 16);
                if (*pchEnd != '\0')
                    return Fail("elem INST bits HEXBYTES");
                def.abBits.push_back(uint8_t(b));
            }
            elem.m_kind = TASKELEMK_BitList;
            elem.m_n = int32_t(def.abBits.size());
        } else if (kind == "world") {
            if (aword.size() != 4)
                return Fail("elem INST world NAME");
            elem.m_kind = TASKELEMK_WorldOrigin;
            elem.m_hash = Hash(aword[3]);
            def.strWorld = aword[3];
        } else if (kind == "trigger") {
            if (aword.size() != 5 || !FInt(aword[3], &n))
                return Fail("elem INST trigger KIND NAME");
            elem.m_kind = uint8_t(n);
            elem.m_hashName = Hash(aword[4]);
        } else if (kind == "kind") {
            if (aword.size() < 4 || !FInt(aword[3], &n) || n < 0 || n > 63)
                return Fail("elem INST kind 0..63 [amount=N] [threshold=N]");
            elem.m_kind = uint8_t(n);
            for (size_t i = 4; i < aword.size(); ++i) {
                std::string value;
                long nOption = 0;
                if (FOption(aword[i], "amount", &value) && FInt(value, &nOption))
                    elem.m_n = int32_t(nOption);
                else if (FOption(aword[i], "threshold", &value) && FInt(value, &nOption))
                    elem.m_nSecond = int32_t(nOption);
                else
                    return Fail("kind options amount=N and threshold=N");
            }
        } else {
            return Fail("unknown element kind " + kind);
        }
        m_pgraph->ainst[size_t(iinst)].aelem.push_back(def);
        return true;
    }

    SGraph *m_pgraph = nullptr;
    int m_iLine = 0;
    std::string m_strError;
};

bool FInNode(const SGraph &graph, int iNode, int iAncestor)
{
    for (int depth = 0; iNode >= 0 && depth <= kcTaskPathMax;
         ++depth, iNode = graph.anode[size_t(iNode)].iParent) {
        if (iNode == iAncestor)
            return true;
    }
    return false;
}

void Emit(const SGraph &graph, std::vector<uint8_t> *pblob)
{
    CImageWriter w;
    const uint32_t offImage = w.Alloc(sizeof(STaskGraphImage));
    STaskGraphImage image{};
    image.m_nVersion = 1;
    const int cinst = int(graph.ainst.size());
    const int cnode = int(graph.anode.size());
    image.m_cinst = cinst;
    image.m_cnode = int16_t(cnode);
    std::memcpy(image.m_afPoolWeighsOne, graph.afPool, sizeof(graph.afPool));

    // The link pool: each instance's successors, predecessors and watchers, the entry list and
    // the auto-complete roots.
    std::vector<int16_t> aiLink;
    struct SRanges
    {
        uint16_t next, prev, watch;
    };
    std::vector<SRanges> arange;
    for (const SInstDef &inst : graph.ainst) {
        SRanges range{};
        range.next = uint16_t(aiLink.size());
        aiLink.insert(aiLink.end(), inst.anext.begin(), inst.anext.end());
        range.prev = uint16_t(aiLink.size());
        aiLink.insert(aiLink.end(), inst.aprev.begin(), inst.aprev.end());
        range.watch = uint16_t(aiLink.size());
        aiLink.insert(aiLink.end(), inst.awatch.begin(), inst.awatch.end());
        arange.push_back(range);
    }
    image.m_iEntryFirst = uint16_t(aiLink.size());
    image.m_cEntry = uint16_t(graph.aentry.size());
    aiLink.insert(aiLink.end(), graph.aentry.begin(), graph.aentry.end());
    image.m_iAutoFirst = uint16_t(aiLink.size());
    image.m_cAuto = uint16_t(graph.aauto.size());
    aiLink.insert(aiLink.end(), graph.aauto.begin(), graph.aauto.end());
    image.m_cLink = int32_t(aiLink.size());
    const uint32_t offLink = w.Alloc(aiLink.size() * sizeof(int16_t));
    if (!aiLink.empty())
        std::memcpy(&w.m_ab[offLink], aiLink.data(), aiLink.size() * sizeof(int16_t));

    // Instances and their elements.
    const uint32_t offapinst = w.Alloc(size_t(cinst) * 8);
    for (int i = 0; i < cinst; ++i) {
        const SInstDef &def = graph.ainst[size_t(i)];
        const uint32_t offInst = w.Alloc(sizeof(STaskInst));
        w.Pointer(offapinst + 8 * uint32_t(i), offInst);
        STaskInst inst{};
        inst.m_hash = def.hash;
        inst.m_i = int16_t(i);
        inst.m_iNode = int16_t(def.iNode);
        inst.m_bListsNode = def.fLists ? 1 : 0;
        inst.m_cNext = uint16_t(def.anext.size());
        inst.m_iNextFirst = arange[size_t(i)].next;
        inst.m_cPrev = uint16_t(def.aprev.size());
        inst.m_iPrevFirst = arange[size_t(i)].prev;
        inst.m_cWatcher = uint16_t(def.awatch.size());
        inst.m_iWatcherFirst = arange[size_t(i)].watch;
        inst.m_closek = def.closek;
        inst.m_iCloseA = uint16_t(def.iCloseA);
        inst.m_iCloseB = uint16_t(def.iCloseB);
        inst.m_celem = int32_t(def.aelem.size());
        inst.m_iGameMode = def.mode;
        inst.m_grfSave = def.save;
        inst.m_outcomek = def.outcome;
        inst.m_joink = def.join;
        inst.m_fHostOnly = def.fHostOnly ? 1 : 0;
        inst.m_bCarry = def.fCarry ? 1 : 0;
        inst.m_iBranchSlot = def.branch;
        for (const SElemDef &elemdef : def.aelem)
            inst.m_grfElemKind |= uint64_t(1) << (elemdef.elem.m_kind & 63);
        w.Put(offInst, inst);
        if (def.aelem.empty())
            continue;
        const uint32_t offapelem = w.Alloc(def.aelem.size() * 8);
        w.Pointer(offInst + offsetof(STaskInst, m_apelem), offapelem);
        for (size_t k = 0; k < def.aelem.size(); ++k) {
            const SElemDef &elemdef = def.aelem[k];
            const uint32_t offElem = w.Alloc(sizeof(STaskElement));
            w.Pointer(offapelem + 8 * uint32_t(k), offElem);
            STaskElement elem = elemdef.elem;
            if (elem.m_kind == TASKELEMK_Rule)
                elem.m_hash = 0;
            w.Put(offElem, elem);
            if (elem.m_kind == TASKELEMK_WorldOrigin)
                w.Pointer(offElem + offsetof(STaskElement, m_pszWorld), w.String(elemdef.strWorld));
            if (elem.m_kind == TASKELEMK_BitList && !elemdef.abBits.empty()) {
                const uint32_t offBits = w.Alloc(elemdef.abBits.size());
                w.Pointer(offElem + offsetof(STaskElement, m_pbBits), offBits);
                for (size_t ib = 0; ib < elemdef.abBits.size(); ++ib)
                    w.Put(offBits + uint32_t(ib), elemdef.abBits[ib]);
            }
            if (elem.m_kind != TASKELEMK_Rule)
                continue;
            // The rule: node 0 ANDs the terms that follow it.
            const uint32_t offList = w.Alloc(sizeof(SBlackboardPredicateList));
            w.Pointer(offElem + offsetof(STaskElement, m_prule), offList);
            const int cnodePred = int(elemdef.aterm.size()) + 1;
            SBlackboardPredicateList list{cnodePred, 0, nullptr};
            w.Put(offList, list);
            const uint32_t offNodes = w.Alloc(size_t(cnodePred) * sizeof(SBlackboardPredicate));
            w.Pointer(offList + offsetof(SBlackboardPredicateList, m_anode), offNodes);
            SBlackboardPredicate nodeAnd{};
            nodeAnd.m_op = PREDOPK_And;
            nodeAnd.m_qwA = uint64_t(1) | (uint64_t(uint16_t(cnodePred)) << 16);
            w.Put(offNodes, nodeAnd);
            for (size_t t = 0; t < elemdef.aterm.size(); ++t) {
                const STerm &term = elemdef.aterm[t];
                const uint32_t offNode = offNodes + uint32_t(t + 1) * sizeof(SBlackboardPredicate);
                SBlackboardPredicate node{};
                node.m_op = term.op;
                node.m_grf = term.grf;
                node.m_qwB = term.qwB;
                if (!(term.grf & kgrfPredKeyPath))
                    node.m_qwA = term.akey[0];
                w.Put(offNode, node);
                if (!(term.grf & kgrfPredKeyPath))
                    continue;
                const uint32_t offPath = w.Alloc(8 + 8 * term.akey.size());
                const int32_t aHead[2] = {int32_t(term.akey.size()), 0};
                w.Put(offPath, aHead);
                std::memcpy(&w.m_ab[offPath + 8], term.akey.data(), 8 * term.akey.size());
                w.Pointer(offNode + offsetof(SBlackboardPredicate, m_qwA), offPath);
            }
        }
    }

    // Nodes.
    const uint32_t offapnode = w.Alloc(size_t(cnode) * 8);
    for (int n = 0; n < cnode; ++n) {
        const SNodeDef &def = graph.anode[size_t(n)];
        const uint32_t offNode = w.Alloc(sizeof(STaskNode));
        w.Pointer(offapnode + 8 * uint32_t(n), offNode);
        STaskNode node{};
        node.m_hash = def.hash;
        node.m_fAlias = def.fAlias ? 1 : 0;
        node.m_i = int16_t(n);
        node.m_iParent = int16_t(def.iParent);
        node.m_fCloseOnFinish = def.fCloseOnFinish ? 1 : 0;
        node.m_nodek = def.kind;
        node.m_idReward = def.reward;
        node.m_iRewardWeight = def.weight;
        node.m_iRewardScale = -1;
        node.m_iRewardPool = def.pool;
        node.m_nRewardFixed = -1;
        int iFirstOwn = -1, iLastOwn = -1, iRangeFirst = -1, iRangeLast = -1;
        for (int i = 0; i < cinst; ++i) {
            if (graph.ainst[size_t(i)].iNode == n) {
                iFirstOwn = iFirstOwn < 0 ? i : iFirstOwn;
                iLastOwn = i;
            }
            if (FInNode(graph, graph.ainst[size_t(i)].iNode, n)) {
                iRangeFirst = iRangeFirst < 0 ? i : iRangeFirst;
                iRangeLast = i;
            }
        }
        const int iFirst = def.iFirst >= 0 ? def.iFirst : iFirstOwn;
        const int iLast = def.iLast >= 0 ? def.iLast : iLastOwn;
        node.m_iFirst = iFirst < 0 ? 0xffff : uint16_t(iFirst);
        node.m_iLast = iLast < 0 ? 0xffff : uint16_t(iLast);
        node.m_iRangeFirst = int16_t(iRangeFirst < 0 ? 0 : iRangeFirst);
        node.m_iRangeEnd = int16_t(iRangeFirst < 0 ? 0 : iRangeLast + 1);
        node.m_cbranch = int16_t(def.abranch.size());
        w.Put(offNode, node);
        if (def.abranch.empty())
            continue;
        const uint32_t offDefs = w.Alloc(def.abranch.size() * sizeof(STaskBranchDef));
        w.Pointer(offNode + offsetof(STaskNode, m_abranch), offDefs);
        for (size_t k = 0; k < def.abranch.size(); ++k) {
            const uint32_t offDef = offDefs + uint32_t(k * sizeof(STaskBranchDef));
            STaskBranchDef branch{};
            branch.m_key = def.abranch[k].first;
            branch.m_c = uint16_t(def.abranch[k].second.size());
            w.Put(offDef, branch);
            if (branch.m_c == 0)
                continue;
            const uint32_t offCand = w.Alloc(branch.m_c * sizeof(uint16_t));
            for (size_t j = 0; j < branch.m_c; ++j)
                w.Put(offCand + uint32_t(2 * j), uint16_t(def.abranch[k].second[j]));
            w.Pointer(offDef + offsetof(STaskBranchDef, m_aiinst), offCand);
        }
    }

    // The name table: every distinct instance and node name.
    std::map<uint64_t, std::string> mpname;
    for (const SInstDef &inst : graph.ainst) {
        if (inst.hash != ~0ull)
            mpname.emplace(inst.hash, inst.label);
    }
    for (const SNodeDef &node : graph.anode)
        mpname.emplace(node.hash, node.label);
    const uint32_t offNames = w.Alloc(mpname.size() * sizeof(STaskName));
    uint32_t iName = 0;
    for (const auto &entry : mpname) {
        const uint32_t offEntry = offNames + iName++ * uint32_t(sizeof(STaskName));
        std::memcpy(&w.m_ab[offEntry], &entry.first, 8);
        w.Pointer(offEntry + offsetof(STaskName, m_psz), w.String(entry.second));
    }
    image.m_cname = int32_t(mpname.size());

    const uint32_t offFacts = w.Alloc(graph.afact.size() * sizeof(STaskFact));
    for (size_t i = 0; i < graph.afact.size(); ++i)
        w.Put(offFacts + uint32_t(i * sizeof(STaskFact)), graph.afact[i]);
    image.m_cfact = int32_t(graph.afact.size());

    const uint32_t offConfig = w.Alloc(graph.aconfig.size() * sizeof(STaskConfigList));
    for (size_t i = 0; i < graph.aconfig.size(); ++i) {
        const uint32_t offList = offConfig + uint32_t(i * sizeof(STaskConfigList));
        const int64_t c = int64_t(graph.aconfig[i].size());
        std::memcpy(&w.m_ab[offList + offsetof(STaskConfigList, m_c)], &c, 8);
        const uint32_t offEntries = w.Alloc(graph.aconfig[i].size() * sizeof(STaskConfigEntry));
        w.Pointer(offList + offsetof(STaskConfigList, m_aentry), offEntries);
        for (size_t k = 0; k < graph.aconfig[i].size(); ++k) {
            const uint32_t offKey = w.String(graph.aconfig[i][k]);
            w.Pointer(offEntries + uint32_t(k * sizeof(STaskConfigEntry)) +
                          offsetof(STaskConfigEntry, m_pszKey),
                      offKey);
        }
    }
    image.m_cconfig = int64_t(graph.aconfig.size());

    w.Put(offImage, image);
    const auto pointerIf = [&](size_t offField, uint32_t offTarget, bool f) {
        if (f)
            w.Pointer(offImage + uint32_t(offField), offTarget);
    };
    pointerIf(offsetof(STaskGraphImage, m_apinst), offapinst, cinst > 0);
    pointerIf(offsetof(STaskGraphImage, m_apnode), offapnode, cnode > 0);
    pointerIf(offsetof(STaskGraphImage, m_aiLink), offLink, !aiLink.empty());
    pointerIf(offsetof(STaskGraphImage, m_aname), offNames, !mpname.empty());
    pointerIf(offsetof(STaskGraphImage, m_afact), offFacts, !graph.afact.empty());
    pointerIf(offsetof(STaskGraphImage, m_aconfig), offConfig, !graph.aconfig.empty());
    w.Blob(pblob);
}

} // namespace

bool TgcCompile(const std::string &text, std::vector<uint8_t> *pblob, std::string *pstrError)
{
    SGraph graph;
    CParser parser;
    if (!parser.FParse(text, &graph, pstrError))
        return false;
    if (graph.ainst.size() > size_t(kcTaskInstMax) || graph.anode.size() > size_t(kcTaskNodeMax)) {
        *pstrError = "too many instances or nodes";
        return false;
    }
    // Link ranges start at 16-bit positions of the pool.
    size_t cLink = graph.aentry.size() + graph.aauto.size();
    for (const SInstDef &inst : graph.ainst)
        cLink += inst.anext.size() + inst.aprev.size() + inst.awatch.size();
    if (cLink > 0xffff) {
        *pstrError = "more than 65,535 links";
        return false;
    }
    Emit(graph, pblob);
    return true;
}
