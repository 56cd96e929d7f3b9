#include "extern/qvapp/Src/qvlog.h"
#include "ne/converse/conversepacks.h"
#include "ne/file/famgr.h"
#include "ne/file/faop.h"
#include "ne/file/pack.h"
#include "ne/file/texman.h"
#include "ne/file/pack_state.h"
#include "ne/file/packformat.h"
#include "ne/file/packheader.h"
#include "ne/file/packkind.h"
#include "ne/file/packlink.h"
#include "ne/file/packset.h"
#include "ne/file/pagepools.h"

#include <cstring>

// The file stages of the pack state machine: states 4 to 9.

namespace {

constexpr int32_t kgrfOpenPack = 256;
constexpr int64_t kdusDeadlineSettle = 100000; // smaller deadline moves are not passed on
constexpr int32_t kerrCancelled = FASTK_Cancelled;

int64_t ReadTimeOf(const CPack *ppack, int iClass, uint64_t cb)
{
    const int64_t us = ppack->m_pfile ? g_famgr.ReadTime(ppack->m_pfile, cb) : FaReadTime(iClass, cb);
    return us > 0 ? us : 0;
}

SFaOptions OptionsFor(int64_t usDeadline, int32_t priority)
{
    SFaOptions opt;
    opt.usDeadline = usDeadline;
    opt.priority = priority;
    return opt;
}

// While a request runs: passes a changed ticket deadline on, and cancels it when the
// ticket asks for state 0. True while it is pending.
bool FRequestPending(CPack *ppack, CFaOp *pop)
{
    if (g_famgr.OpStatus(pop, false) != FASTK_Pending)
        return false;
    SPackStepCtx &ctx = ppack->m_ctx;
    if (PackRequestedState(ppack) == 0) {
        g_famgr.Cancel(pop, false);
    } else if (g_packset.m_usNow != ctx.usNowLast) {
        int64_t usDeadline;
        int32_t priority;
        PackTicketDeadline(ppack, &usDeadline, &priority);
        g_famgr.SetDeadline(pop, usDeadline - ctx.usEstimate, priority);
        ctx.usNowLast = g_packset.m_usNow;
    }
    return true;
}

void TakeRequestStatus(CFaOp **ppop, int32_t *pstat)
{
    *pstat = g_famgr.OpStatus(*ppop, false);
    ReleaseUnderOwnerLock(*ppop);
    *ppop = nullptr;
}

// The header as read may be used: a known kind, and the TOC and data areas inside the file.
bool FHeaderAccepted(const CPack *ppack, const CPackHeader *pheader)
{
    const int64_t cbFile = g_famgr.FileSize(ppack->m_pfile);
    const int kind = pheader->Kind();
    const int64_t ibToc = pheader->TocOffset();
    return kind >= 0 && kind < kcPackKind && ibToc >= int64_t(kcbPackHeader) &&
           pheader->TocSize() >= kcbPackTocFixed && ibToc + int64_t(pheader->TocSize()) <= cbFile &&
           int64_t(pheader->DataOffset()) + int64_t(pheader->DataSize()) <= cbFile;
}

// Every section lies inside the data area, and the TOC holds no section kind the loader
// would read past it.
bool FSectionsInsideData(const CPackHeader *pheader, const SPackTocView &view)
{
    for (int32_t i = 0; i < view.csection; ++i) {
        const SPackSection &section = view.asection[i];
        if (uint64_t(section.offset) + section.cb > pheader->DataSize())
            return false;
    }
    return true;
}

void AdoptHeader(CPack *ppack, CPackHeader *pheader)
{
    ppack->m_pheader = pheader;
    const int kind = pheader->Kind();
    if (kind != ppack->m_kind && kind >= 0 && kind < kcPackKind) {
        g_packset.RemovePack(ppack);
        ppack->m_kind = int8_t(kind);
        g_packset.AddPack(ppack);
    }
}

void ReleaseLoadCtx(SPackLoadPageContext *pload)
{
    if (pload->pop) {
        ReleaseUnderOwnerLock(pload->pop);
        pload->pop = nullptr;
    }
}

// The section is in memory: kind 0 publishes its tables, a link section is linked and
// given back at once. False when the link data refuses the pack.
bool FSectionLoaded(CPack *ppack, SPackLoadPageContext *pload)
{
    SPackSection *psection = pload->psection;
    pload->state = SPackLoadPageContext::kHandled;
    const SPackFixup *afixup = reinterpret_cast<const SPackFixup *>(psection->fixups);
    if (psection->kind == 0 || psection->kind == 3) {
        for (int32_t i = 0; i < psection->cFixup; ++i) {
            if (ppack->m_pObjectTable && ppack->m_pnIndexTable)
                break;
            PackPublishTable(ppack, psection, afixup[i]);
        }
    } else if (psection->kind == 2) {
        for (int32_t i = 0; i < psection->cFixup; ++i) {
            const uint32_t target = afixup[i].target;
            if (target < psection->offset || target - psection->offset >= psection->cb) {
                qv::LogChannel("QvStorage", "Pack %s: link stream at %u outside its section\n",
                               ppack->m_strName.Psz(), target);
                continue;
            }
            const uint32_t ib = target - psection->offset;
            if (!PackLinkFixup(ppack, reinterpret_cast<uint8_t *>(psection->address) + ib, psection->cb - ib))
                return false;
        }
        g_packpagepools.ReleaseSection(ppack, psection);
        pload->state = SPackLoadPageContext::kReleased;
    }
    return true;
}

// Gives back what the contexts hold, last first; true once none remains.
bool FCleanupSections(CPack *ppack)
{
    CAry<SPackLoadPageContext> &aryload = ppack->m_aryloadctx;
    for (int i = aryload.C() - 1; i >= 0; --i) {
        SPackLoadPageContext &load = aryload[i];
        if (load.state == SPackLoadPageContext::kHandled && load.psection->kind == 0)
            PackUnpublishTables(ppack, load.psection);
        if (load.state == SPackLoadPageContext::kReading && load.pop) {
            if (g_famgr.OpStatus(load.pop, false) == FASTK_Pending) {
                g_famgr.Cancel(load.pop, false);
                continue;
            }
        }
        if (load.state >= SPackLoadPageContext::kReading && load.state <= SPackLoadPageContext::kHandled) {
            g_packpagepools.ReleaseSection(ppack, load.psection);
            load.state = SPackLoadPageContext::kReleased;
        }
        ReleaseLoadCtx(&load);
        aryload.RemoveAt(i);
    }
    return aryload.FEmpty();
}

void RefreshSectionDeadlines(CPack *ppack)
{
    SPackStepCtx &ctx = ppack->m_ctx;
    if (g_packset.m_usNow == ctx.usNowLast)
        return;
    ctx.usNowLast = g_packset.m_usNow;
    int64_t usDeadline;
    int32_t priority;
    PackTicketDeadline(ppack, &usDeadline, &priority);
    int64_t usDue = usDeadline - ctx.usEstimate;
    if (ctx.fReadDone ||
        (usDue - ctx.usDeadlineLast < kdusDeadlineSettle && ctx.usDeadlineLast - usDue < kdusDeadlineSettle))
        usDue = ctx.usDeadlineLast;
    if (usDue == ctx.usDeadlineLast && priority == ctx.priorityLast)
        return;
    CAry<SPackLoadPageContext> &aryload = ppack->m_aryloadctx;
    const bool fLater = usDue > ctx.usDeadlineLast;
    for (int n = 0; n < aryload.C(); ++n) {
        SPackLoadPageContext &load = aryload[fLater ? aryload.C() - 1 - n : n];
        if (load.pop)
            g_famgr.SetDeadline(load.pop, usDue, priority);
    }
    ctx.usDeadlineLast = usDue;
    ctx.priorityLast = priority;
}

} // namespace

void PackCancelOpen(CPack *ppack)
{
    if (ppack->m_pfile && g_famgr.FileStatus(ppack->m_pfile, false) == FASTK_Pending)
        g_famgr.FCancelFile(ppack->m_pfile, false);
}

bool FPackFileClosing(CPack *ppack)
{
    if (!ppack->m_pfile)
        return false;
    if (g_famgr.CloseFile(ppack->m_pfile, false))
        return true;
    ReleaseUnderOwnerLock(ppack->m_pfile);
    ppack->m_pfile = nullptr;
    return false;
}

void PackStepFileCheck(CPack *ppack)
{
    static SFaStat s_stat; // main thread; one check at a time
    SPackStepCtx &ctx = ppack->m_ctx;
    if (!ctx.fStat) {
        ctx.fStat = 1;
        std::memset(&s_stat, 0, sizeof(s_stat));
        const SFaOptions opt = OptionsFor(kusFaClockOrigin, kFaPriorityDefault);
        g_famgr.Stat(&ctx.pop, false, PackFilePath(ppack->m_strName.Psz(), ppack->m_kind).Psz(), &s_stat,
                     &opt);
    }
    if (ctx.pop && g_famgr.OpStatus(ctx.pop, false) == FASTK_Pending)
        return;
    int32_t stat = FASTK_Failed;
    if (ctx.pop)
        TakeRequestStatus(&ctx.pop, &stat);
    const int64_t tStamp = stat == FASTK_Ok ? s_stat.tModify : 0;
    if (tStamp != ppack->m_tFileStamp) {
        CPackHeader *pheader = PPackHeaderFind(ppack->m_hashName);
        if (pheader && pheader->state == CPackHeader::kValid)
            pheader->Reset();
        ppack->m_tFileStamp = tStamp;
    }
    ppack->SetState(5);
}

void PackEnterOpen(CPack *ppack)
{
    if (PackRequestedState(ppack) == 0) {
        ppack->SetState(1);
        return;
    }
    const CStr strPath = PackFilePath(ppack->m_strName.Psz(), ppack->m_kind);
    const uint8_t group = ContentGroupOfFile(ppack->m_hashName);
    if (g_fContentTracking && !FContentGroupAvailable(group)) {
        PackFail(ppack, 8);
        return;
    }
    const CPackHeader *pheader = PPackHeaderFind(ppack->m_hashName);
    const uint64_t cb = pheader && pheader->state == CPackHeader::kValid
                            ? uint64_t(pheader->DataOffset()) + pheader->DataSize()
                            : MaxPackBytes(ppack);
    SPackStepCtx &ctx = ppack->m_ctx;
    constexpr uint8_t kgroupNone = 255;
    const bool fValid = pheader && pheader->state == CPackHeader::kValid;
    ctx.usEstimate = ReadTimeOf(ppack, group == kgroupNone ? 2 : fValid ? 0 : 1, cb);
    int64_t usDeadline;
    int32_t priority;
    PackTicketDeadline(ppack, &usDeadline, &priority);
    if (ppack->m_strName.Psz()[0] == '\0') {
        qv::LogChannel("QvStorage", "Pack %016llx has no registered name to open\n",
                       static_cast<unsigned long long>(ppack->m_hashName));
        PackFail(ppack, 3);
        return;
    }
    const int32_t stat = g_famgr.OpenFile(&ppack->m_pfile, false, strPath.Psz(), 0, kgrfOpenPack,
                                          usDeadline - ctx.usEstimate, priority, nullptr, nullptr);
    (void)stat; // the step reads the status
    ctx.usNowLast = g_packset.m_usNow;
}

void PackStepOpen(CPack *ppack)
{
    if (PackRequestedState(ppack) == 0) {
        ppack->SetState(1);
        return;
    }
    const int32_t stat = g_famgr.FileStatus(ppack->m_pfile, false);
    SPackStepCtx &ctx = ppack->m_ctx;
    if (stat == FASTK_Pending) {
        if (g_packset.m_usNow != ctx.usNowLast) {
            int64_t usDeadline;
            int32_t priority;
            PackTicketDeadline(ppack, &usDeadline, &priority);
            g_famgr.SetFileDeadline(ppack->m_pfile, usDeadline - ctx.usEstimate, priority);
            ctx.usNowLast = g_packset.m_usNow;
        }
        return;
    }
    if (stat != FASTK_Ok) {
        qv::LogChannel("QvStorage", "Pack %s could not be opened (%d)\n", ppack->m_strName.Psz(), stat);
        PackFail(ppack, 3);
        return;
    }
    ppack->SetState(6);
}

void PackEnterHeader(CPack *ppack)
{
    if (PackRequestedState(ppack) == 0) {
        ppack->SetState(1);
        return;
    }
    CPackHeader *pheader = PPackHeaderFindOrCreate(ppack->m_hashName);
    if (!pheader) {
        PackFail(ppack, 4);
        return;
    }
    pheader->AddRef();
    if (pheader->state == CPackHeader::kValid) {
        AdoptHeader(ppack, pheader);
        ppack->SetState(7);
        return;
    }
    SPackStepCtx &ctx = ppack->m_ctx;
    ctx.pheader = pheader;
    pheader->state = CPackHeader::kReading;
    ctx.usEstimate = ReadTimeOf(ppack, 1, MaxPackBytes(ppack));
    int64_t usDeadline;
    int32_t priority;
    PackTicketDeadline(ppack, &usDeadline, &priority);
    const SFaOptions opt = OptionsFor(usDeadline - ctx.usEstimate, priority);
    g_famgr.Read(&ctx.pop, ppack->m_pfile, false, kcbPackHeader, pheader->ab, &opt, 0, 0);
    ctx.usNowLast = g_packset.m_usNow;
}

void PackStepHeader(CPack *ppack)
{
    SPackStepCtx &ctx = ppack->m_ctx;
    if (!ctx.pop || FRequestPending(ppack, ctx.pop))
        return;
    int32_t stat;
    TakeRequestStatus(&ctx.pop, &stat);
    CPackHeader *pheader = ctx.pheader;
    if (stat == FASTK_Ok && !FHeaderAccepted(ppack, pheader)) {
        qv::LogChannel("QvStorage", "Pack %s: header rejected\n", ppack->m_strName.Psz());
        stat = FASTK_BadFile;
    }
    if (stat != FASTK_Ok) {
        pheader->Reset();
        if (stat == FASTK_Cancelled) {
            ppack->SetState(1);
        } else {
            qv::LogChannel("QvStorage", "Pack %s: header read failed (%d)\n", ppack->m_strName.Psz(), stat);
            PackFail(ppack, 5);
        }
        return;
    }
    pheader->state = CPackHeader::kValid;
    ctx.pheader = nullptr;
    AdoptHeader(ppack, pheader);
    ppack->SetState(7);
}

void PackEnterToc(CPack *ppack)
{
    if (PackRequestedState(ppack) == 0) {
        ppack->SetState(1);
        return;
    }
    CPackHeader *pheader = ppack->m_pheader;
    SPackTocBlock *pblock = g_packtoccache.PBlockFor(pheader);
    if (!pblock) {
        PackFail(ppack, 6);
        return;
    }
    if (pblock->state == SPackTocBlock::kLoaded) {
        ppack->SetState(8);
        return;
    }
    pblock->state = SPackTocBlock::kReading;
    SPackStepCtx &ctx = ppack->m_ctx;
    ctx.usEstimate = ReadTimeOf(
        ppack, 1, uint64_t(pheader->DataOffset()) + pheader->DataSize() - uint64_t(pheader->TocOffset()));
    int64_t usDeadline;
    int32_t priority;
    PackTicketDeadline(ppack, &usDeadline, &priority);
    const SFaOptions opt = OptionsFor(usDeadline - ctx.usEstimate, priority);
    g_famgr.Read(&ctx.pop, ppack->m_pfile, false, pheader->TocSize(), pblock->PbToc(), &opt, 0,
                 pheader->TocOffset());
    ctx.usNowLast = g_packset.m_usNow;
}

void PackStepToc(CPack *ppack)
{
    SPackStepCtx &ctx = ppack->m_ctx;
    if (!ctx.pop || FRequestPending(ppack, ctx.pop))
        return;
    int32_t stat;
    TakeRequestStatus(&ctx.pop, &stat);
    CPackHeader *pheader = ppack->m_pheader;
    SPackTocBlock *pblock = pheader->ptoc;
    pblock->state = SPackTocBlock::kLoaded;
    if (stat == FASTK_Ok &&
        (!CPackToc::FixPointers(pblock) || !FSectionsInsideData(pheader, PackTocView(pblock)))) {
        qv::LogChannel("QvStorage", "Pack %s: table of contents rejected\n", ppack->m_strName.Psz());
        stat = FASTK_BadFile;
    }
    if (stat != FASTK_Ok) {
        g_packtoccache.Free(pblock);
        if (stat == FASTK_Cancelled)
            ppack->SetState(1);
        else
            PackFail(ppack, 6);
        return;
    }
    ppack->SetState(8);
}

void PackEnterSections(CPack *ppack)
{
    if (PackRequestedState(ppack) == 0) {
        ppack->SetState(1);
        return;
    }
    switch (ppack->m_kind) {
    case 6:
    case 11:
    case 16:
    case 17:
    case 19:
    case 30:
        // Packs of these kinds stream textures and meshes: their manifest is read beside them.
        g_texman.PManifestForLevel(ppack->m_hashName, ppack->m_strName.Psz());
        break;
    default:
        break;
    }
    const SPackTocView view = PackTocView(ppack->m_pheader->ptoc);
    ppack->m_aryloadctx.SetCapacity(view.csection);
    for (int32_t i = 0; i < view.csection; ++i) {
        SPackSection &section = view.asection[i];
        section.address = 0;
        section.cbAllocated = 0;
        if (section.kind == 3 || section.kind == 4)
            continue;
        SPackLoadPageContext load;
        load.psection = &section;
        ppack->m_aryloadctx.Append(load);
    }
    SPackStepCtx &ctx = ppack->m_ctx;
    ctx.usEstimate = ReadTimeOf(ppack, 1, ppack->m_pheader->DataSize());
    int64_t usDeadline;
    PackTicketDeadline(ppack, &usDeadline, &ctx.priorityLast);
    ctx.usDeadlineLast = usDeadline - ctx.usEstimate;
    ctx.usNowLast = g_packset.m_usNow;
}

void PackStepSections(CPack *ppack)
{
    SPackStepCtx &ctx = ppack->m_ctx;
    if (PackRequestedState(ppack) == 0 && ctx.err == 0)
        ctx.err = kerrCancelled;
    if (ctx.err == 0) {
        RefreshSectionDeadlines(ppack);
        CAry<SPackLoadPageContext> &aryload = ppack->m_aryloadctx;
        const uint32_t ibData = ppack->m_pheader->DataOffset();
        for (int i = ctx.iLoadNext; i < aryload.C() && ctx.err == 0; ++i) {
            SPackLoadPageContext &load = aryload[i];
            if (load.state != SPackLoadPageContext::kWaiting)
                continue;
            if (load.frameFirst == -1)
                load.frameFirst = int32_t(PackFrameNow());
            const int got = g_packpagepools.AllocSection(ppack, load.psection, uint32_t(load.frameFirst));
            if (got < 0)
                break;
            if (got == 0) {
                qv::LogChannel("QvStorage", "Pack %s: no memory for section %d\n", ppack->m_strName.Psz(), i);
                ctx.err = 3;
                break;
            }
            load.state = SPackLoadPageContext::kReading;
            load.pv = reinterpret_cast<void *>(load.psection->address);
            load.cb = int32_t(load.psection->cb);
            load.ib = int32_t(ibData + load.psection->offset);
            if (load.cb != 0) {
                const SFaOptions opt = OptionsFor(ctx.usDeadlineLast, ctx.priorityLast);
                g_famgr.Read(&load.pop, ppack->m_pfile, false, uint64_t(load.cb), load.pv, &opt, 0,
                             int64_t(ibData) + load.psection->offset);
            }
        }
        while (ctx.err == 0 && ctx.iLoadNext < aryload.C()) {
            SPackLoadPageContext &load = aryload[ctx.iLoadNext];
            if (load.state == SPackLoadPageContext::kWaiting)
                break;
            if (load.state == SPackLoadPageContext::kReading) {
                if (load.pop && g_famgr.OpStatus(load.pop, false) == FASTK_Pending)
                    break;
                int32_t stat = FASTK_Ok;
                if (load.pop) {
                    TakeRequestStatus(&load.pop, &stat);
                    ctx.fReadDone = 1;
                }
                load.state = SPackLoadPageContext::kRead;
                if (stat != FASTK_Ok) {
                    qv::LogChannel("QvStorage", "Pack %s: section read failed (%d)\n", ppack->m_strName.Psz(),
                                   stat);
                    ctx.err = stat;
                    break;
                }
            }
            if (load.state == SPackLoadPageContext::kRead && !FSectionLoaded(ppack, &load)) {
                ctx.err = FASTK_BadFile;
                break;
            }
            ++ctx.iLoadNext;
        }
        if (ctx.err == 0) {
            if (ctx.iLoadNext >= aryload.C()) {
                aryload.Free();
                ppack->SetState(9);
            }
            return;
        }
    }
    if (!FCleanupSections(ppack))
        return;
    if (ctx.err == kerrCancelled)
        ppack->SetState(1);
    else
        PackFail(ppack, 7);
}
