#include "ne/mission/taskgraphbind.h"

#include "ne/damage/blackboardpredicate.h"
#include "ne/mission/taskgraph.h"
#include "ne/script/splicetype.h"

#include <cstdarg>
#include <cstdio>

namespace {

struct SCheck
{
    char *pchWhy;
    int cchWhy;
    const uint8_t *pbBase; // null: the extent is not known (a pack linker placed the image)
    const uint8_t *pbEnd;

    // Whether c records of cb bytes at pv lie inside the image.
    bool FIn(const void *pv, uint64_t cb, int64_t c = 1) const
    {
        if (!pbBase || c == 0)
            return true;
        const auto *pb = static_cast<const uint8_t *>(pv);
        return c >= 0 && pb >= pbBase && pb <= pbEnd && uint64_t(c) * cb <= uint64_t(pbEnd - pb);
    }
    bool FInString(const char *psz) const
    {
        if (!pbBase)
            return true;
        for (const char *pch = psz; FIn(pch, 1); ++pch) {
            if (*pch == '\0')
                return true;
        }
        return false;
    }

    bool Fail(const char *pszFormat, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, pszFormat);
        std::vsnprintf(pchWhy, size_t(cchWhy), pszFormat, args);
        va_end(args);
        return false;
    }
};

bool FRangeInPool(int iFirst, int c, int cLink)
{
    return c == 0 || (iFirst >= 0 && iFirst + c <= cLink);
}

bool FLinksValid(const STaskGraphImage &image, int iFirst, int c)
{
    for (int i = iFirst; i < iFirst + c; ++i) {
        if (image.m_aiLink[i] < 0 || image.m_aiLink[i] >= image.m_cinst)
            return false;
    }
    return true;
}

bool FRuleValid(const SBlackboardPredicateList *prule, const SCheck &check)
{
    if (!prule || !check.FIn(prule, sizeof(*prule)) || prule->m_c < 0 ||
        (prule->m_c > 0 && !prule->m_anode) ||
        !check.FIn(prule->m_anode, sizeof(SBlackboardPredicate), prule->m_c))
        return false;
    for (int i = 0; i < prule->m_c; ++i) {
        const SBlackboardPredicate &node = prule->m_anode[i];
        if (!(node.m_grf & kgrfPredKeyPath) || node.m_op < 2 || node.m_op > 17)
            continue;
        const auto *ppath = reinterpret_cast<const SBlackboardKeyPath *>(uintptr_t(node.m_qwA));
        if (!ppath || !check.FIn(ppath, 8) || ppath->m_c < 0 || ppath->m_c > kcTaskPathMax ||
            !check.FIn(ppath, 8 + 8 * uint64_t(ppath->m_c)))
            return false;
    }
    return true;
}

bool FScalarFact(const STaskVariantRaw &var)
{
    return var.type == kSpliceTypeBool || var.type == kSpliceTypeInt || var.type == kSpliceTypeFloat;
}

bool FInstValid(const STaskGraphImage &image, int i, SCheck &check)
{
    const STaskInst *pinst = image.m_apinst[i];
    if (!pinst || !check.FIn(pinst, sizeof(STaskInst)))
        return check.Fail("instance %d missing", i);
    if (pinst->m_i != i)
        return check.Fail("instance %d names itself %d", i, pinst->m_i);
    if (pinst->m_iNode < -1 || pinst->m_iNode >= image.m_cnode)
        return check.Fail("instance %d: node %d outside the %d nodes", i, pinst->m_iNode, image.m_cnode);
    const struct
    {
        uint16_t iFirst, c;
        const char *psz;
    } arange[] = {{pinst->m_iNextFirst, pinst->m_cNext, "successors"},
                  {pinst->m_iPrevFirst, pinst->m_cPrev, "predecessors"},
                  {pinst->m_iWatcherFirst, pinst->m_cWatcher, "watchers"}};
    for (const auto &range : arange) {
        if (!FRangeInPool(range.iFirst, range.c, image.m_cLink) || !FLinksValid(image, range.iFirst, range.c))
            return check.Fail("instance %d: %s outside the link pool or the instances", i, range.psz);
    }
    for (int k = pinst->m_iNextFirst; k < pinst->m_iNextFirst + pinst->m_cNext; ++k) {
        if (image.m_aiLink[k] <= i)
            return check.Fail("instance %d: successor %d not above it", i, image.m_aiLink[k]);
    }
    if ((pinst->m_closek == 0 || pinst->m_closek == 1) && pinst->m_iCloseA >= image.m_cinst)
        return check.Fail("instance %d: close instance outside the instances", i);
    if (pinst->m_closek == 1 && pinst->m_iCloseB >= image.m_cinst)
        return check.Fail("instance %d: close instance outside the instances", i);
    if (pinst->m_celem < 0 || (pinst->m_celem > 0 && !pinst->m_apelem) ||
        !check.FIn(pinst->m_apelem, sizeof(void *), pinst->m_celem))
        return check.Fail("instance %d: element list missing", i);
    for (int k = 0; k < pinst->m_celem; ++k) {
        const STaskElement *pelem = pinst->m_apelem[k];
        if (!pelem || !check.FIn(pelem, sizeof(STaskElement)))
            return check.Fail("instance %d: element %d missing", i, k);
        if (pelem->m_kind == TASKELEMK_WorldOrigin && pelem->m_pszWorld && !check.FInString(pelem->m_pszWorld))
            return check.Fail("instance %d: world name of element %d outside the image", i, k);
        if (pelem->m_kind == 10 && !FRuleValid(pelem->m_prule, check))
            return check.Fail("instance %d: rule of element %d damaged", i, k);
        if (pelem->m_kind == 9 &&
            (pelem->m_n < 0 || pelem->m_n > 2 || (pelem->m_n == 0 && !FScalarFact(pelem->m_var))))
            return check.Fail("instance %d: fact element %d damaged", i, k);
    }
    return true;
}

bool FNodeValid(const STaskGraphImage &image, int i, SCheck &check)
{
    const STaskNode *pnode = image.m_apnode[i];
    if (!pnode || !check.FIn(pnode, sizeof(STaskNode)))
        return check.Fail("node %d missing", i);
    if (pnode->m_i != i)
        return check.Fail("node %d names itself %d", i, pnode->m_i);
    if (pnode->m_iParent < -1 || pnode->m_iParent >= image.m_cnode)
        return check.Fail("node %d: parent %d outside the nodes", i, pnode->m_iParent);
    // The chain must end within five nodes, which also rules out cycles.
    int depth = 1;
    for (int inode = pnode->m_iParent; inode != -1;) {
        const STaskNode *pnodeUp = image.m_apnode[inode];
        if (++depth > kcTaskNodeDepthMax || !pnodeUp || !check.FIn(pnodeUp, sizeof(STaskNode)) ||
            pnodeUp->m_iParent < -1 || pnodeUp->m_iParent >= image.m_cnode)
            return check.Fail("node %d: parent chain cyclic, broken or deeper than %d", i,
                              kcTaskNodeDepthMax);
        inode = pnodeUp->m_iParent;
    }
    const auto fInstOrNone = [&](uint16_t iinst) { return iinst == 0xffff || iinst < image.m_cinst; };
    if (!fInstOrNone(pnode->m_iFirst) || !fInstOrNone(pnode->m_iLast))
        return check.Fail("node %d: first or last instance outside the instances", i);
    if (pnode->m_iRangeFirst < 0 || pnode->m_iRangeFirst > pnode->m_iRangeEnd ||
        pnode->m_iRangeEnd > image.m_cinst)
        return check.Fail("node %d: instance range outside the instances", i);
    if (pnode->m_cPrereq < 0 || (pnode->m_cPrereq > 0 && !pnode->m_ahashPrereq) ||
        !check.FIn(pnode->m_ahashPrereq, 8, pnode->m_cPrereq))
        return check.Fail("node %d: prerequisites missing", i);
    if (pnode->m_cbranch < 0 || (pnode->m_cbranch > 0 && !pnode->m_abranch) ||
        !check.FIn(pnode->m_abranch, sizeof(STaskBranchDef), pnode->m_cbranch))
        return check.Fail("node %d: branch definitions missing", i);
    for (int k = 0; k < pnode->m_cbranch; ++k) {
        const STaskBranchDef &def = pnode->m_abranch[k];
        if ((def.m_c > 0 && !def.m_aiinst) || !check.FIn(def.m_aiinst, sizeof(uint16_t), def.m_c))
            return check.Fail("node %d: branch %d candidates missing", i, k);
        for (int j = 0; j < def.m_c; ++j) {
            if (def.m_aiinst[j] >= image.m_cinst)
                return check.Fail("node %d: branch %d names instance %d outside the instances", i, k,
                                  def.m_aiinst[j]);
        }
    }
    return true;
}

} // namespace

bool FTaskGraphImageValid(const STaskGraphImage *pimage, size_t cbImage, char *pchWhy, int cchWhy)
{
    const auto *pbBase = reinterpret_cast<const uint8_t *>(pimage);
    SCheck check{pchWhy, cchWhy, cbImage > 0 ? pbBase : nullptr, cbImage > 0 ? pbBase + cbImage : nullptr};
    if (!pimage || !check.FIn(pimage, sizeof(STaskGraphImage)))
        return check.Fail("no image");
    const STaskGraphImage &image = *pimage;
    if (image.m_cinst < 0 || image.m_cinst > kcTaskInstMax)
        return check.Fail("%d instances (at most %d)", image.m_cinst, kcTaskInstMax);
    if (image.m_cnode < 0)
        return check.Fail("%d nodes", image.m_cnode);
    if ((image.m_cinst > 0 && !image.m_apinst) || (image.m_cnode > 0 && !image.m_apnode) ||
        !check.FIn(image.m_apinst, sizeof(void *), image.m_cinst) ||
        !check.FIn(image.m_apnode, sizeof(void *), image.m_cnode))
        return check.Fail("instance or node table missing");
    if (image.m_cLink < 0 || (image.m_cLink > 0 && !image.m_aiLink) ||
        !check.FIn(image.m_aiLink, sizeof(int16_t), image.m_cLink))
        return check.Fail("link pool damaged");
    if (image.m_cname < 0 || (image.m_cname > 0 && !image.m_aname) ||
        !check.FIn(image.m_aname, sizeof(STaskName), image.m_cname))
        return check.Fail("name table damaged");
    for (int i = 0; i < image.m_cname; ++i) {
        if (!image.m_aname[i].m_psz || !check.FInString(image.m_aname[i].m_psz))
            return check.Fail("name %d has no text", i);
    }
    if (image.m_cfact < 0 || (image.m_cfact > 0 && !image.m_afact) ||
        !check.FIn(image.m_afact, sizeof(STaskFact), image.m_cfact))
        return check.Fail("fact table damaged");
    for (int i = 0; i < image.m_cfact; ++i) {
        if (!FScalarFact(image.m_afact[i].m_var))
            return check.Fail("fact %d is not a bool, int or float", i);
    }
    if (!FRangeInPool(image.m_iEntryFirst, image.m_cEntry, image.m_cLink) ||
        !FRangeInPool(image.m_iAutoFirst, image.m_cAuto, image.m_cLink) ||
        !FLinksValid(image, image.m_iEntryFirst, image.m_cEntry) ||
        !FLinksValid(image, image.m_iAutoFirst, image.m_cAuto))
        return check.Fail("entry or auto-complete list outside the link pool or the instances");
    if (image.m_cconfig < 0 || (image.m_cconfig > 0 && !image.m_aconfig) ||
        !check.FIn(image.m_aconfig, sizeof(STaskConfigList), image.m_cconfig))
        return check.Fail("configuration table damaged");
    for (int64_t i = 0; i < image.m_cconfig; ++i) {
        const STaskConfigList &list = image.m_aconfig[i];
        if (list.m_c < 0 || (list.m_c > 0 && !list.m_aentry) ||
            !check.FIn(list.m_aentry, sizeof(STaskConfigEntry), list.m_c))
            return check.Fail("configuration list %lld damaged", static_cast<long long>(i));
        for (int64_t k = 0; k < list.m_c; ++k) {
            if (!list.m_aentry[k].m_pszKey || !check.FInString(list.m_aentry[k].m_pszKey))
                return check.Fail("configuration key %lld of list %lld damaged", static_cast<long long>(k),
                                  static_cast<long long>(i));
        }
    }
    for (int i = 0; i < image.m_cnode; ++i) {
        if (!FNodeValid(image, i, check))
            return false;
    }
    for (int i = 0; i < image.m_cinst; ++i) {
        if (!FInstValid(image, i, check))
            return false;
    }
    // A path holds an instance's own name and its nodes' names: five at most.
    for (int i = 0; i < image.m_cinst; ++i) {
        const STaskInst &inst = *image.m_apinst[i];
        int c = inst.m_hash != ~0ull ? 1 : 0;
        for (int inode = inst.m_iNode; inode != -1; inode = image.m_apnode[inode]->m_iParent)
            ++c;
        if (c > kcTaskPathMax)
            return check.Fail("instance %d: path longer than %d names", i, kcTaskPathMax);
    }
    return true;
}
