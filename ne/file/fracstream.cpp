#include "ne/core/slotheap.h"
#include "ne/file/faop.h"
#include "ne/file/fracmgr.h"
#include "ne/file/ramfilesys.h"
#include "ne/file/slotheaps.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

constexpr int32_t kstatNoStream = 9;
constexpr int32_t kstatNoData = 3;
constexpr int32_t kstatNoStreamOpen = 4;
constexpr int32_t kstatOutside = 8;
constexpr int32_t kstatOutsideRange = 25;
constexpr int32_t kstatCloseSpinUs = 50;
constexpr int kcsecLockWait = 5;

// Keeps the stream alive across the unlocked calls of one operation.
class CHold
{
public:
    explicit CHold(CFrac *pfrac) : m_pfrac(pfrac) { ++pfrac->m_cRefInternal; }
    ~CHold() { ReleaseObjectRef(m_pfrac); }
    CHold(const CHold &) = delete;
    CHold &operator=(const CHold &) = delete;

private:
    CFrac *m_pfrac;
};

// Under the lock, at the start of a client's read: the stream's failure, or that its closing
// was asked for; else marks the client read and gives 0.
int32_t StatBeginClientRead(CFrac *pfrac)
{
    if (pfrac->m_stat != 0)
        return pfrac->m_stat;
    if (pfrac->m_grf2 & CFrac::s_fClosingRequested)
        return FASTK_FileClosing;
    pfrac->m_grf2 |= CFrac::s_fClientRead;
    return 0;
}

void OnOpenDoneFa(CFaFile *pfile, int32_t stat, void *pvUser)
{
    CStaticLockScope lock(g_fracmgr.PLock());
    auto *pfrac = static_cast<CFrac *>(pvUser);
    // The open may complete inside OpenFile, before the stream has stored its file.
    if (!pfrac->m_pfile && pfrac->m_state == CFrac::s_stateOpening)
        pfrac->m_pfile = pfile;
    // Only the file's own phase says it has closed: the notice of its open may come after the
    // stream was already opened by a client waiting on the file's status.
    const bool fClosed = pfile->m_state.load() >= kstateFileClosed;
    g_fracmgr.OnOpenDone(pfrac, stat, fClosed);
}

void CallClient(CFrac *pfrac)
{
    if (!pfrac->m_desc.m_pfnCallback)
        return;
    CFracUnlocked unlocked;
    pfrac->m_desc.m_pfnCallback(pfrac, pfrac->m_stat, pfrac->m_desc.m_pvUser);
}

} // namespace

static_assert(sizeof(CFrac) <= kcbSlotFrac, "streams fit their slot heap");

void CFrac::Recycle()
{
    // The destructor releases other subsystems' objects: only the heap's list needs the lock
    // that Open allocates under.
    this->~CFrac();
    CStaticLockScope lock(g_fracmgr.PLock());
    g_slotheapFrac.Free(this);
}

CFrac::~CFrac()
{
    for (SSlot &slot : m_aslot) {
        if (slot.pop)
            ReleaseUnderOwnerLock(slot.pop);
        if (slot.pread)
            ReleaseUnderOwnerLock(slot.pread);
        slot = SSlot();
    }
    if (m_pfile)
        ReleaseUnderOwnerLock(m_pfile);
    if (m_pramfile)
        ReleaseUnderOwnerLock(m_pramfile);
    m_pfile = nullptr;
    m_pramfile = nullptr;
}

void CFrac::Abandon(SFaLockFrame *pframe)
{
    (void)pframe;
    CStaticLockScope lock(g_fracmgr.PLock());
    if (m_state == s_stateClosed)
        return;
    m_grf2 |= s_fClosingRequested;
    g_fracmgr.Drive(this, false);
}

bool CFrac::FEndOrFailedLocked() const
{
    if (m_stat != 0 || (m_grf2 & s_fClosingRequested) || m_state >= s_stateDraining)
        return true;
    if (m_state != s_stateOpen)
        return false;
    return m_ibPos > m_cbFile || (m_ibPos == m_cbFile && !m_desc.m_fLoop);
}

bool CFrac::FEndOrFailed()
{
    CStaticLockScope lock(g_fracmgr.PLock());
    return FEndOrFailedLocked();
}

int64_t CFrac::Position(bool *pfAtEnd)
{
    CStaticLockScope lock(g_fracmgr.PLock());
    if (pfAtEnd)
        *pfAtEnd = FEndOrFailedLocked();
    return m_ibPos;
}

bool CFrac::FBuffering()
{
    CStaticLockScope lock(g_fracmgr.PLock());
    if (m_state == s_stateOpening)
        return true;
    if (m_stat != 0 || m_state != s_stateOpen || m_cbNeeded == 0 || m_ibPos < m_desc.m_ibStart ||
        m_ibPos >= m_desc.m_ibEnd)
        return false;
    // Loaded chunks following one another from the position's index, whole lengths, no wrap.
    int64_t cb = 0;
    int32_t iRing = IdxOf(m_ibPos);
    for (CFracChunk *pchunk = m_pchunkHead; pchunk && pchunk->m_iRing == iRing && pchunk->m_fLoaded;
         pchunk = pchunk->m_pchunkNext, ++iRing)
        cb += pchunk->m_cb;
    return cb < m_cbNeeded;
}

int64_t CFracMgr::CbLoadedAhead(const CFrac *pfrac, int cchunkMax) const
{
    const bool fLoop = pfrac->m_desc.m_fLoop != 0;
    int64_t cb = 0;
    int32_t iRing = pfrac->IdxOf(pfrac->m_ibPos);
    int c = 0;
    for (const CFracChunk *pchunk = pfrac->m_pchunkHead; pchunk && c < cchunkMax;
         pchunk = pchunk->m_pchunkNext, ++c) {
        if (pchunk->m_iRing != iRing || !pchunk->m_fLoaded)
            break;
        cb += c == 0 ? pchunk->m_ibFile + pchunk->m_cb - pfrac->m_ibPos : pchunk->m_cb;
        if (++iRing >= pfrac->m_cchunkRange) {
            if (!fLoop)
                break;
            iRing = 0;
        }
    }
    return cb;
}

void CFracMgr::Fail(CFrac *pfrac, int32_t stat)
{
    if (pfrac->m_stat == 0)
        pfrac->m_stat = stat;
    pfrac->m_grf2 |= CFrac::s_fClosingRequested;
    if (pfrac->m_cBusy == 0)
        Drive(pfrac, false);
}

int32_t CFracMgr::Open(CFrac **ppfrac, bool fWait, const char *pszPath, int32_t rate, const CFracDesc *pdesc)
{
    if (!ppfrac)
        return FASTK_BadArgument;
    if (*ppfrac) {
        CFrac *pfracOld = *ppfrac;
        *ppfrac = nullptr;
        ReleaseUnderOwnerLock(pfracOld);
    }
    CStaticLockScope lock(PLock());
    if (!m_fInit)
        return FASTK_FileClosing;
    // A path over 255 characters is refused, never cut.
    if (!pszPath || std::strlen(pszPath) > 255)
        return FASTK_BadArgument;
    void *pv = g_slotheapFrac.PvAlloc();
    if (!pv)
        return FASTK_NoSpace;
    CFrac *pfrac = new (pv) CFrac;
    pfrac->m_plockOwner = PLock();
    pfrac->m_cRefHandle = 1;
    pfrac->m_cRefInternal = 1; // its open life
    CHold hold(pfrac);
    *ppfrac = pfrac;
    std::strcpy(pfrac->m_szPath, pszPath);
    pfrac->m_rate = rate;
    if (pdesc)
        pfrac->m_desc = *pdesc;
    SetState(pfrac, CFrac::s_stateOpening, fWait);
    if (pfrac->m_cBusy == 0)
        Drive(pfrac, fWait);
    int32_t stat = pfrac->m_stat;
    if (stat == 0) {
        if (pfrac->m_state == CFrac::s_stateOpening)
            stat = fWait ? WaitOpenLocked(pfrac, true) : FASTK_Pending;
        else if (pfrac->m_state != CFrac::s_stateOpen)
            stat = FASTK_FileClosing;
    }
    Update();
    return stat;
}

void CFracMgr::SetState(CFrac *pfrac, int32_t state, bool fWait)
{
    if (pfrac->m_state == state)
        return;
    pfrac->m_state = state;
    switch (state) {
    case CFrac::s_stateOpening: {
        pfrac->m_statePublic = 0;
        CRamFile *pramfile = nullptr;
        int32_t stat = 0;
        {
            CFracUnlocked unlocked;
            stat = g_ramfilesys.Open(&pramfile, pfrac->m_szPath);
        }
        if (stat == FASTK_Ok) {
            pfrac->m_pramfile = pramfile;
            SetState(pfrac, CFrac::s_stateOpen, fWait);
            if (pfrac->m_cBusy == 0)
                Drive(pfrac, fWait);
            return;
        }
        CFaFile *pfile = nullptr;
        {
            CFracUnlocked unlocked;
            stat = g_famgr.OpenFile(&pfile, fWait, pfrac->m_szPath, 0, kgrfFaPermRead, kusFaClockOrigin,
                                    pfrac->m_desc.m_priority, OnOpenDoneFa, pfrac);
        }
        pfrac->m_pfile = pfile;
        if (!pfile)
            Fail(pfrac, stat != FASTK_Ok && stat != FASTK_Pending ? stat : FASTK_NotFound);
        return;
    }
    case CFrac::s_stateOpen:
        OnOpened(pfrac);
        return;
    case CFrac::s_stateDraining:
        pfrac->m_statePublic = 2;
        pfrac->m_cbNeeded = 0;
        pfrac->m_cchunkMin = pfrac->m_cchunkMax = 0;
        m_grf |= s_fRecomputeShares;
        return;
    case CFrac::s_stateClosingFile:
        pfrac->m_statePublic = 2;
        pfrac->m_grf &= uint8_t(~CFrac::s_fService);
        RemoveActive(pfrac);
        if (pfrac->m_pfile) {
            bool fClosing = false;
            {
                CFracUnlocked unlocked;
                fClosing = g_famgr.CloseFile(pfrac->m_pfile, false);
            }
            if (!fClosing)
                SetState(pfrac, CFrac::s_stateClosed, fWait);
        } else {
            if (pfrac->m_pramfile) {
                CFracUnlocked unlocked;
                g_ramfilesys.Close(pfrac->m_pramfile, true);
            }
            SetState(pfrac, CFrac::s_stateClosed, fWait);
        }
        return;
    case CFrac::s_stateClosed:
        pfrac->m_statePublic = 3;
        CallClient(pfrac);
        ReleaseObjectRef(pfrac); // its open life
        return;
    default:
        return;
    }
}

void CFracMgr::OnOpened(CFrac *pfrac)
{
    int64_t cb = -1;
    {
        CFracUnlocked unlocked;
        cb = pfrac->m_pramfile ? g_ramfilesys.FileSize(pfrac->m_pramfile) : g_famgr.FileSize(pfrac->m_pfile);
    }
    if (cb < 0) {
        Fail(pfrac, FASTK_FileClosing);
        return;
    }
    pfrac->m_statePublic = 1;
    pfrac->m_cbFile = cb;
    CFracDesc &desc = pfrac->m_desc;
    if (desc.m_ibEnd < 0 || desc.m_ibEnd > cb)
        desc.m_ibEnd = cb;
    desc.m_ibStart = std::min(std::max<int64_t>(desc.m_ibStart, 0), desc.m_ibEnd);
    const int64_t cbSpan = desc.m_ibEnd - desc.m_ibStart;
    pfrac->m_cchunkRange = cbSpan == 0 ? 0 : int32_t(((cbSpan - 1) / s_cbChunk) + 1);
    pfrac->ComputeLimits();
    AddActive(pfrac);
    int64_t ib = pfrac->m_originSeek == 2 ? cb + pfrac->m_ibSeek : pfrac->m_ibSeek;
    pfrac->m_ibPos = std::max<int64_t>(ib, 0);
    CallClient(pfrac);
}

void CFracMgr::OnOpenDone(CFrac *pfrac, int32_t stat, bool fClosed)
{
    CHold hold(pfrac);
    if (stat != 0 && pfrac->m_stat == 0)
        pfrac->m_stat = stat;
    if (fClosed) {
        const bool fWasOpen =
            pfrac->m_state == CFrac::s_stateOpen || pfrac->m_state == CFrac::s_stateDraining;
        SetState(pfrac, fWasOpen ? CFrac::s_stateDraining : CFrac::s_stateClosed, false);
    } else if (pfrac->m_state == CFrac::s_stateOpening) {
        SetState(pfrac,
                 (pfrac->m_stat != 0 || (pfrac->m_grf2 & CFrac::s_fClosingRequested))
                     ? CFrac::s_stateClosingFile
                     : CFrac::s_stateOpen,
                 false);
    }
    if (pfrac->m_cBusy == 0)
        Drive(pfrac, false);
    Update();
}

void CFracMgr::Drive(CFrac *pfrac, bool fWait)
{
    CHold hold(pfrac);
    ++pfrac->m_cBusy;
    for (;;) {
        const int32_t state = pfrac->m_state;
        if (state == CFrac::s_stateOpening && pfrac->m_pfile) {
            CFaFile *pfile = pfrac->m_pfile;
            const bool fClose = (pfrac->m_grf2 & CFrac::s_fClosingRequested) != 0;
            int32_t stat = 0;
            {
                CFracUnlocked unlocked;
                if (fClose)
                    g_famgr.FCancelFile(pfile, fWait);
                else
                    stat = g_famgr.FileStatus(pfile, fWait);
            }
            if (pfrac->m_state == CFrac::s_stateOpening && !fClose && stat != FASTK_Pending)
                OnOpenDone(pfrac, stat, false);
            else if (pfrac->m_state == CFrac::s_stateOpening && fClose && fWait)
                SetState(pfrac, CFrac::s_stateClosingFile, fWait);
        } else if (state == CFrac::s_stateOpening && !pfrac->m_pfile && pfrac->m_stat != 0) {
            SetState(pfrac, CFrac::s_stateClosed, fWait);
        } else if (state == CFrac::s_stateOpen && (pfrac->m_grf2 & CFrac::s_fClosingRequested)) {
            SetState(pfrac, CFrac::s_stateDraining, fWait);
        } else if (state == CFrac::s_stateDraining) {
            Drain(pfrac, fWait);
        }
        if (pfrac->m_state == state)
            break;
    }
    --pfrac->m_cBusy;
    Update();
}

void CFracMgr::Drain(CFrac *pfrac, bool fWait)
{
    bool fUpdated = false;
    while (pfrac->m_state == CFrac::s_stateDraining) {
        bool fCancelled = false;
        for (CFrac::SSlot &slot : pfrac->m_aslot) {
            if (!slot.pchunk || slot.fCancel || (!slot.pop && !slot.pread))
                continue;
            slot.fCancel = 1;
            CallSlotRequest(slot, s_opCancel, fWait, 0, 0);
            fCancelled = true;
        }
        if (fCancelled)
            continue;
        if (pfrac->m_cchunkHeld > 0 || pfrac->m_cchunkShare > 0) {
            if (!fUpdated) {
                fUpdated = true;
                m_grf |= s_fRecomputeShares | s_fReclaim;
                Update();
                continue;
            }
            if (!fWait)
                return;
            CFracUnlocked unlocked;
            std::this_thread::sleep_for(std::chrono::microseconds(kstatCloseSpinUs));
            continue;
        }
        SetState(pfrac, CFrac::s_stateClosingFile, fWait);
    }
}

int32_t CFracMgr::WaitOpenLocked(CFrac *pfrac, bool fWait)
{
    if (pfrac->m_stat != 0)
        return pfrac->m_stat;
    if (pfrac->m_state == CFrac::s_stateOpen)
        return 0;
    if (pfrac->m_state >= CFrac::s_stateDraining)
        return FASTK_FileClosing;
    if (!fWait)
        return FASTK_Pending;
    CHold hold(pfrac);
    if (pfrac->m_pfile) {
        CFaFile *pfile = pfrac->m_pfile;
        int32_t stat = 0;
        {
            CFracUnlocked unlocked;
            stat = g_famgr.FileStatus(pfile, true);
        }
        if (pfrac->m_state == CFrac::s_stateOpening)
            OnOpenDone(pfrac, stat, false);
    }
    if (pfrac->m_stat != 0)
        return pfrac->m_stat;
    return pfrac->m_state == CFrac::s_stateOpen ? 0 : FASTK_FileClosing;
}

int32_t CFracMgr::WaitOpen(CFrac *pfrac, bool fWait)
{
    if (!pfrac)
        return kstatNoStreamOpen;
    CStaticLockScope lock(PLock());
    const int32_t stat = WaitOpenLocked(pfrac, fWait);
    Update();
    return stat;
}

int32_t CFracMgr::WaitOpenSize(CFrac *pfrac, bool fWait, int64_t *pcb)
{
    const int32_t stat = WaitOpen(pfrac, fWait);
    if (pcb)
        *pcb = pfrac && pfrac->m_cbFile > 0 ? pfrac->m_cbFile : 0;
    return stat;
}

int32_t CFracMgr::WaitOpenRawSize(CFrac *pfrac, bool fWait, int64_t *pcb)
{
    const int32_t stat = WaitOpen(pfrac, fWait);
    if (pcb)
        *pcb = pfrac ? pfrac->m_cbFile : -1;
    return stat;
}

int32_t CFracMgr::Seek(CFrac *pfrac, bool fWait, int64_t ib, int32_t origin, int64_t *pibPos)
{
    if (!pfrac) {
        if (pibPos)
            *pibPos = 0;
        return kstatNoStream;
    }
    CStaticLockScope lock(PLock());
    int32_t stat = 0;
    if (pfrac->m_stat != 0) {
        stat = pfrac->m_stat;
    } else if (pfrac->m_grf2 & CFrac::s_fClosingRequested) {
        stat = FASTK_FileClosing;
    } else if (pfrac->m_state == CFrac::s_stateOpen) {
        int64_t ibNew = origin == 1 ? pfrac->m_ibPos + ib : origin == 2 ? pfrac->m_cbFile + ib : ib;
        ibNew = std::max<int64_t>(ibNew, 0);
        if (ibNew != pfrac->m_ibPos) {
            pfrac->m_ibPos = ibNew;
            Realign(pfrac);
        }
    } else if (pfrac->m_state == CFrac::s_stateOpening) {
        pfrac->m_ibSeek = origin == 1 ? pfrac->m_ibSeek + ib : ib;
        pfrac->m_originSeek = origin == 2 ? 2 : 0;
        stat = WaitOpenLocked(pfrac, fWait);
    } else {
        stat = FASTK_FileClosing;
    }
    if (pibPos)
        *pibPos = pfrac->m_ibPos;
    Update();
    return stat;
}

int32_t CFracMgr::ReadDirect(CFrac *pfrac, int64_t ib, int64_t cb, void *pv)
{
    int32_t stat = 0;
    {
        CFracUnlocked unlocked;
        if (pfrac->m_pramfile) {
            CRamReadDesc desc;
            desc.m_usDeadline = kusFaClockOrigin;
            desc.m_ibOffset = ib;
            desc.m_priority = pfrac->m_desc.m_priority;
            stat = g_ramfilesys.QueueRead(nullptr, pfrac->m_pramfile, true, cb, pv, &desc);
        } else {
            SFaOptions opt;
            opt.usDeadline = kusFaClockOrigin;
            opt.priority = pfrac->m_desc.m_priority;
            stat = g_famgr.Read(nullptr, pfrac->m_pfile, true, uint64_t(cb), pv, &opt, 0, ib);
        }
    }
    if (stat != 0) {
        Fail(pfrac, stat);
        return stat;
    }
    if (pfrac->m_ibPos != ib + cb) {
        pfrac->m_ibPos = ib + cb;
        Realign(pfrac);
    }
    return 0;
}

int32_t CFracMgr::Read(CFrac *pfrac, bool fWait, int64_t cbMin, int64_t cbMax, void *pvDest, int64_t *pcbRead,
                       bool *pfAtEnd)
{
    if (pcbRead)
        *pcbRead = 0;
    if (pfAtEnd)
        *pfAtEnd = true;
    if (!pfrac)
        return kstatNoStream;
    if (!pvDest && cbMin > 0)
        return FASTK_BadArgument;
    CStaticLockScope lock(PLock());
    CHold hold(pfrac);
    int32_t stat = StatBeginClientRead(pfrac);
    if (stat != 0)
        return stat;
    int64_t cbDone = 0;
    auto *pbDest = static_cast<uint8_t *>(pvDest);
    do {
        if (pfrac->m_state >= CFrac::s_stateDraining) {
            stat = FASTK_FileClosing;
            break;
        }
        if (pfrac->m_state == CFrac::s_stateOpening) {
            stat = fWait ? WaitOpenLocked(pfrac, true) : FASTK_Pending;
            if (stat != 0)
                break;
        }
        const CFracDesc &desc = pfrac->m_desc;
        if (pfrac->m_ibPos >= pfrac->m_cbFile) {
            stat = FASTK_EndOfFile;
            break;
        }
        cbMax = std::min(cbMax, pfrac->m_cbFile - pfrac->m_ibPos);
        if (cbMax < cbMin) {
            stat = FASTK_EndOfFile;
            break;
        }
        if (!fWait) {
            if (pfrac->m_ibPos < desc.m_ibStart || pfrac->m_ibPos + cbMax > desc.m_ibEnd) {
                stat = kstatOutsideRange;
                break;
            }
            if (cbMin > 0 && CbLoadedAhead(pfrac, s_cchunk) < cbMin) {
                stat = FASTK_Pending;
                break;
            }
        }
        while (cbMax > 0) {
            const int64_t ibPos = pfrac->m_ibPos;
            CFracChunk *pchunkHead = pfrac->m_pchunkHead;
            const bool fInRange = ibPos >= desc.m_ibStart && ibPos < desc.m_ibEnd;
            auto fHeadHolds = [&] {
                CFracChunk *pchunk = pfrac->m_pchunkHead;
                return pchunk && pchunk->m_iRing == pfrac->IdxOf(pfrac->m_ibPos) && pchunk->m_fLoaded;
            };
            if (fInRange && fHeadHolds()) {
                pchunkHead = pfrac->m_pchunkHead;
                const int64_t cb = std::min(cbMax, pchunkHead->m_ibFile + pchunkHead->m_cb - ibPos);
                std::memcpy(pbDest + cbDone, pchunkHead->m_pb + (ibPos - pchunkHead->m_ibFile), size_t(cb));
                cbDone += cb;
                cbMax -= cb;
                pfrac->m_ibPos += cb;
                Realign(pfrac);
                continue;
            }
            if (fInRange) {
                if (cbDone >= cbMin)
                    break;
                pfrac->m_grf |= CFrac::s_fService;
                Service(pfrac, true);
                if (pfrac->m_stat != 0) {
                    stat = pfrac->m_stat;
                    break;
                }
                if (fHeadHolds())
                    continue;
                const int64_t ibBoundary = desc.m_ibStart + (int64_t(pfrac->IdxOf(ibPos)) + 1) * s_cbChunk;
                const int64_t cb =
                    std::min({cbMax, ibBoundary - ibPos, std::max<int64_t>(cbMin - cbDone, 1)});
                stat = ReadDirect(pfrac, ibPos, cb, pbDest + cbDone);
                if (stat != 0)
                    break;
                cbDone += cb;
                cbMax -= cb;
                continue;
            }
            if (!fWait)
                break;
            const int64_t cb = ibPos < desc.m_ibStart ? std::min(cbMax, desc.m_ibStart - ibPos) : cbMax;
            stat = ReadDirect(pfrac, ibPos, cb, pbDest + cbDone);
            if (stat != 0)
                break;
            cbDone += cb;
            cbMax -= cb;
        }
    } while (false);
    Update();
    if (pcbRead)
        *pcbRead = cbDone;
    if (pfAtEnd)
        *pfAtEnd = pfrac->FEndOrFailedLocked();
    pfrac->m_grf2 &= uint8_t(~CFrac::s_fClientRead);
    return stat;
}

int32_t CFracMgr::LockChunk(CFrac *pfrac, int32_t grf, CFracChunk **ppchunk, int64_t *pcb,
                            const uint8_t **ppb, bool *pfAtEnd)
{
    *ppchunk = nullptr;
    *pcb = 0;
    *ppb = nullptr;
    if (pfAtEnd)
        *pfAtEnd = true;
    if (!pfrac)
        return kstatNoStream;
    CStaticLockScope lock(PLock());
    CHold hold(pfrac);
    int32_t stat = StatBeginClientRead(pfrac);
    if (stat != 0)
        return stat;
    do {
        if (pfrac->m_state == CFrac::s_stateOpening) {
            stat = (grf & 1) ? WaitOpenLocked(pfrac, true) : FASTK_Pending;
            if (stat != 0)
                break;
        }
        if (pfrac->m_state >= CFrac::s_stateDraining) {
            stat = FASTK_FileClosing;
            break;
        }
        if (pfrac->m_ibPos < pfrac->m_desc.m_ibStart || pfrac->m_ibPos >= pfrac->m_desc.m_ibEnd) {
            stat = kstatOutside;
            break;
        }
        auto fHeadHolds = [&] {
            CFracChunk *pchunk = pfrac->m_pchunkHead;
            return pchunk && pchunk->m_iRing == pfrac->IdxOf(pfrac->m_ibPos) && pchunk->m_fLoaded;
        };
        if (!fHeadHolds()) {
            if (!(grf & 2)) {
                stat = FASTK_Pending;
                break;
            }
            // Waiting for the data also waits for the chunks the stream's share is still owed
            // while other streams' reads end; only a stream that gets nothing in time fails.
            const auto tStart = std::chrono::steady_clock::now();
            for (;;) {
                pfrac->m_grf |= CFrac::s_fService;
                Service(pfrac, true);
                if (pfrac->m_stat != 0 || fHeadHolds() || pfrac->m_state != CFrac::s_stateOpen ||
                    std::chrono::steady_clock::now() - tStart > std::chrono::seconds(kcsecLockWait))
                    break;
                CFracUnlocked unlocked;
                std::this_thread::sleep_for(std::chrono::microseconds(kstatCloseSpinUs));
            }
            if (pfrac->m_stat != 0) {
                stat = pfrac->m_stat;
                break;
            }
            if (!fHeadHolds()) {
                Fail(pfrac, kstatNoData);
                stat = kstatNoData;
                break;
            }
        }
        CFracChunk *pchunk = pfrac->m_pchunkHead;
        const bool fTwiceAllowed = (grf & 4) != 0;
        if ((pchunk->m_grf & CFracChunk::s_fLockedTwice) ||
            ((pchunk->m_grf & CFracChunk::s_fLocked) && !fTwiceAllowed)) {
            Fail(pfrac, FASTK_BadArgument);
            stat = FASTK_BadArgument;
            break;
        }
        pchunk->m_grf |=
            (pchunk->m_grf & CFracChunk::s_fLocked) ? CFracChunk::s_fLockedTwice : CFracChunk::s_fLocked;
        *ppchunk = pchunk;
        *pcb = pchunk->m_ibFile + pchunk->m_cb - pfrac->m_ibPos;
        *ppb = pchunk->m_pb + (pfrac->m_ibPos - pchunk->m_ibFile);
        pfrac->m_ibPos = pchunk->m_ibFile + pchunk->m_cb;
        Realign(pfrac);
    } while (false);
    if (pfAtEnd)
        *pfAtEnd = pfrac->FEndOrFailedLocked();
    pfrac->m_grf2 &= uint8_t(~CFrac::s_fClientRead);
    Update();
    return stat;
}

void CFracMgr::UnlockChunk(CFrac *pfrac, CFracChunk *pchunk)
{
    if (!pfrac || !pchunk)
        return;
    CStaticLockScope lock(PLock());
    ClearChunkFlags(pchunk, (pchunk->m_grf & CFracChunk::s_fLockedTwice) ? CFracChunk::s_fLockedTwice
                                                                         : CFracChunk::s_fLocked);
    if (pfrac->m_state == CFrac::s_stateDraining && pfrac->m_cBusy == 0)
        Drive(pfrac, false);
    Update();
}

void CFracMgr::GetInfo(CFrac *pfrac, CFracInfo *pinfo)
{
    CStaticLockScope lock(PLock());
    pinfo->m_stat = pfrac->m_stat;
    pinfo->m_statePublic = pfrac->m_statePublic;
    pinfo->m_fAtEnd = pfrac->FEndOrFailedLocked();
    pinfo->m_ibPos = pfrac->m_ibPos;
    pinfo->m_ibStart = pfrac->m_desc.m_ibStart;
    pinfo->m_ibEnd = pfrac->m_desc.m_ibEnd;
    pinfo->m_cbFile = pfrac->m_cbFile;
    pinfo->m_cbLoaded = pinfo->m_cbLoadedMin = 0;
    const bool fBefore =
        pfrac->m_ibPos < pfrac->m_cbFile || (pfrac->m_desc.m_fLoop && pfrac->m_ibPos == pfrac->m_cbFile);
    if (pfrac->m_state == CFrac::s_stateOpen && pfrac->m_stat == 0 && fBefore) {
        pinfo->m_cbLoaded = CbLoadedAhead(pfrac, s_cchunk);
        pinfo->m_cbLoadedMin = CbLoadedAhead(pfrac, pfrac->m_cchunkMin);
    }
}

void CFracMgr::SetRate(CFrac *pfrac, int32_t rate)
{
    CStaticLockScope lock(PLock());
    if (pfrac->m_rate == rate)
        return;
    pfrac->m_rate = rate;
    if (pfrac->m_state == CFrac::s_stateOpen) {
        pfrac->ComputeLimits();
        m_grf |= s_fRecomputeShares;
    }
    Update();
}

void CFracMgr::SetLoop(CFrac *pfrac, bool fLoop)
{
    CStaticLockScope lock(PLock());
    if ((pfrac->m_desc.m_fLoop != 0) == fLoop)
        return;
    pfrac->m_desc.m_fLoop = fLoop ? 1 : 0;
    if (pfrac->m_state == CFrac::s_stateOpen)
        pfrac->m_grf |= CFrac::s_fService;
    Update();
}

void CFracMgr::SetPriority(CFrac *pfrac, int32_t priority)
{
    CStaticLockScope lock(PLock());
    if (pfrac->m_desc.m_priority == priority)
        return;
    pfrac->m_desc.m_priority = priority;
    for (CFrac::SSlot &slot : pfrac->m_aslot) {
        if (!slot.pchunk)
            continue;
        const int64_t usDeadline =
            pfrac->ChunkDeadline(slot.pchunk->m_ibFile, slot.pchunk->m_ibFile + slot.pchunk->m_cb);
        CallSlotRequest(slot, s_opPriority, false, usDeadline, priority);
    }
    Update();
}
