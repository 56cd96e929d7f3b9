#include "ne/mission/taskgraph.h"
#include "ne/mission/taskgraphimage.h"
#include "tools/tgc/tgc.h"

#include <cstddef>
#include <cstring>

namespace {

// The blob's image before its pointers are fixed up: pointer fields hold image offsets.
class CBlobImage
{
public:
    explicit CBlobImage(std::vector<uint8_t> *pblob) : m_pblob(pblob) {}

    size_t CbImage() const
    {
        uint32_t cb;
        std::memcpy(&cb, m_pblob->data() + 4, 4);
        return cb;
    }
    template <class T> T Get(size_t off) const
    {
        T t;
        std::memcpy(&t, m_pblob->data() + kcbTaskGraphBlobHeader + off, sizeof(T));
        return t;
    }
    template <class T> void Set(size_t off, T t)
    {
        std::memcpy(m_pblob->data() + kcbTaskGraphBlobHeader + off, &t, sizeof(T));
    }
    int CInst() const { return Get<int32_t>(offsetof(STaskGraphImage, m_cinst)); }
    int CNode() const { return Get<int16_t>(offsetof(STaskGraphImage, m_cnode)); }
    size_t OffInst(int i) const
    {
        return size_t(Get<uint64_t>(Get<uint64_t>(offsetof(STaskGraphImage, m_apinst)) + 8 * i));
    }
    size_t OffNode(int i) const
    {
        return size_t(Get<uint64_t>(Get<uint64_t>(offsetof(STaskGraphImage, m_apnode)) + 8 * i));
    }
    size_t OffLink(int i) const
    {
        return size_t(Get<uint64_t>(offsetof(STaskGraphImage, m_aiLink))) + 2 * size_t(i);
    }
    // The first instance with a successor, or -1.
    int IInstWithSuccessor() const
    {
        for (int i = 0; i < CInst(); ++i) {
            if (Get<uint16_t>(OffInst(i) + offsetof(STaskInst, m_cNext)) > 0)
                return i;
        }
        return -1;
    }

private:
    std::vector<uint8_t> *m_pblob;
};

const char *const s_apszFault[TGCFAULTK_Max] = {
    "inst-count",  "node-index",  "link-range", "link-index",      "successor-below", "parent-cycle",
    "parent-deep", "close-index", "range-end",  "pointer-outside", "branch-index",
};

} // namespace

const char *PszTgcFault(TGCFAULTK faultk)
{
    return faultk >= 0 && faultk < TGCFAULTK_Max ? s_apszFault[faultk] : "?";
}

bool TgcApplyFault(std::vector<uint8_t> *pblob, TGCFAULTK faultk)
{
    CBlobImage image(pblob);
    const int cinst = image.CInst();
    const int cnode = image.CNode();
    const int iNext = image.IInstWithSuccessor();
    switch (faultk) {
    case TGCFAULTK_InstCount:
        image.Set<int32_t>(offsetof(STaskGraphImage, m_cinst), kcTaskInstMax + 1);
        return true;
    case TGCFAULTK_NodeIndex:
        if (cinst == 0)
            return false;
        image.Set<int16_t>(image.OffInst(0) + offsetof(STaskInst, m_iNode), int16_t(cnode));
        return true;
    case TGCFAULTK_LinkRange:
        if (iNext < 0)
            return false;
        image.Set<uint16_t>(image.OffInst(iNext) + offsetof(STaskInst, m_iNextFirst),
                            uint16_t(image.Get<int32_t>(offsetof(STaskGraphImage, m_cLink))));
        return true;
    case TGCFAULTK_LinkIndex:
    case TGCFAULTK_SuccessorBelow: {
        if (iNext < 0)
            return false;
        const uint16_t iFirst = image.Get<uint16_t>(image.OffInst(iNext) + offsetof(STaskInst, m_iNextFirst));
        image.Set<int16_t>(image.OffLink(iFirst), int16_t(faultk == TGCFAULTK_LinkIndex ? cinst : iNext));
        return true;
    }
    case TGCFAULTK_ParentCycle:
        if (cnode < 2)
            return false;
        image.Set<int16_t>(image.OffNode(0) + offsetof(STaskNode, m_iParent), 1);
        image.Set<int16_t>(image.OffNode(1) + offsetof(STaskNode, m_iParent), 0);
        return true;
    case TGCFAULTK_ParentDeep:
        if (cnode < kcTaskNodeDepthMax + 1)
            return false;
        for (int i = 0; i <= kcTaskNodeDepthMax; ++i)
            image.Set<int16_t>(image.OffNode(i) + offsetof(STaskNode, m_iParent), int16_t(i - 1));
        return true;
    case TGCFAULTK_CloseIndex:
        if (cinst == 0)
            return false;
        image.Set<uint8_t>(image.OffInst(0) + offsetof(STaskInst, m_closek), 0);
        image.Set<uint16_t>(image.OffInst(0) + offsetof(STaskInst, m_iCloseA), uint16_t(cinst));
        return true;
    case TGCFAULTK_RangeEnd:
        if (cnode == 0)
            return false;
        image.Set<int16_t>(image.OffNode(0) + offsetof(STaskNode, m_iRangeEnd), int16_t(cinst + 1));
        return true;
    case TGCFAULTK_PointerOutside:
        if (cinst == 0)
            return false;
        image.Set<uint64_t>(size_t(image.Get<uint64_t>(offsetof(STaskGraphImage, m_apinst))),
                            image.CbImage() - 8);
        return true;
    case TGCFAULTK_BranchIndex:
        for (int i = 0; i < cnode; ++i) {
            if (image.Get<int16_t>(image.OffNode(i) + offsetof(STaskNode, m_cbranch)) == 0)
                continue;
            const size_t offDef =
                size_t(image.Get<uint64_t>(image.OffNode(i) + offsetof(STaskNode, m_abranch)));
            if (image.Get<uint16_t>(offDef + offsetof(STaskBranchDef, m_c)) == 0)
                continue;
            image.Set<uint16_t>(size_t(image.Get<uint64_t>(offDef + offsetof(STaskBranchDef, m_aiinst))),
                                uint16_t(cinst));
            return true;
        }
        return false;
    default:
        return false;
    }
}
