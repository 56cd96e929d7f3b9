// The save job's buffer, and the load step that applies what a load put into it.

#include "ne/profile/savejob.h"

#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvsave.h"
#include "ne/core/str.h"
#include "ne/core/threadpresets.h"
#include "ne/online/trophymgr.h"
#include "ne/profile/playerprofile.h"
#include "ne/profile/savefile.h"
#include "ne/render/rendercontext.h"
#include "ne/ui/gametext.h"

#include <cstdio>
#include <string>

namespace {

constexpr char kszChannelGameState[] = "GameState";
constexpr uint64_t kidTextSaveTooNew = 0xD07D2FD82A146D06;
constexpr char kszSaveTooNew[] =
    "This save data was created by a newer version of Quillmarch. You must install the "
    "latest update to play this save.";
constexpr int kResetNewGame = 1;
constexpr int kThreadPresetGameState = 4;
constexpr int32_t kslotAuto = 0;
constexpr int32_t kslotBackupFirst = 1;
constexpr int32_t kslotManualFirst = 11;
constexpr int32_t kslotManualLast = 10010;
constexpr int32_t kslotDebugFirst = 10011;
constexpr int32_t kslotDebugLast = 10012;

SSaveDisplay CurrentDisplay()
{
    return {int32_t(g_renderctx.m_outputMode), g_renderctx.m_fPerformanceMode, g_renderctx.m_flHdrBrightness};
}

void ApplyDisplay(const SSaveDisplay &display)
{
    g_renderctx.SetOutputMode(uint32_t(display.iDisplayA));
    g_renderctx.SetPerformanceMode(display.fDisplayB != 0);
    g_renderctx.SetHdrBrightness(display.flHdrBrightness);
}

} // namespace

void SaveSlotFileName(int32_t slot, char (&ach)[32])
{
    if (slot == kslotAuto)
        std::snprintf(ach, sizeof(ach), "auto.sav");
    else if (slot >= kslotBackupFirst && slot < kslotManualFirst)
        std::snprintf(ach, sizeof(ach), "backup_%02i.sav", int(slot - kslotBackupFirst));
    else if (slot >= kslotManualFirst && slot <= kslotManualLast)
        std::snprintf(ach, sizeof(ach), "manual_%04i.sav", int(slot - kslotManualFirst));
    else if (slot >= kslotDebugFirst && slot <= kslotDebugLast)
        std::snprintf(ach, sizeof(ach), "debug_%i.sav", int(slot - kslotDebugFirst));
    else
        std::snprintf(ach, sizeof(ach), "unknown_%i.sav", int(slot));
}

CSaveJob::CSaveJob() : m_pbBuffer(new uint8_t[size_t(kcbSaveBuffer)]), m_cbBuffer(kcbSaveBuffer) {}

CSaveJob::~CSaveJob()
{
    Join();
}

void CSaveJob::Start()
{
    m_state.store(SAVEJOB_Running, std::memory_order_release);
    ConfigurePlatformThread(&m_thread, kThreadPresetGameState);
    StartPlatformThread(&m_thread, &CSaveJob::ThreadMain, this);
    m_fThreadStarted = true;
}

void CSaveJob::Join()
{
    if (!m_fThreadStarted)
        return;
    m_thread.Join();
    m_fThreadStarted = false;
}

int CSaveJob::ThreadMain(void *pvJob)
{
    CSaveJob *pjob = static_cast<CSaveJob *>(pvJob);
    pjob->m_state.store(pjob->Run(), std::memory_order_release);
    return 0;
}

int32_t CSaveJob::ReadSlot(int32_t slot)
{
    if (slot == -1)
        return SAVEJOB_Failed;
    char achName[32];
    SaveSlotFileName(slot, achName);
    uint64_t cbRead = 0;
    if (m_psave->ReadFile(achName, m_pbBuffer.get(), uint64_t(m_cbBuffer), &cbRead) != qv::kSaveDone)
        return SAVEJOB_Failed;
    m_cbFile = int32_t(cbRead);
    return SAVEJOB_Finished;
}

int32_t CSaveJob::WriteSlot(int32_t slot)
{
    if (slot == -1) {
        // The first manual slot without a file.
        for (int32_t slotManual = kslotManualFirst; slotManual <= kslotManualLast && slot == -1;
             ++slotManual) {
            char achName[32];
            SaveSlotFileName(slotManual, achName);
            if (!m_psave->FileExists(achName))
                slot = slotManual;
        }
        if (slot == -1)
            return SAVEJOB_Failed;
    }
    if (!m_psave->BeginBatch())
        return SAVEJOB_Failed;
    char achName[32];
    SaveSlotFileName(slot, achName);
    const bool fWritten = m_psave->WriteFile(achName, m_pbBuffer.get(), uint64_t(m_cbFile)) == qv::kSaveDone;
    if (fWritten && slot == kslotAuto && m_fUrgent) {
        m_psave->CreateBackups(
            achName,
            [](const char *, int i) {
                char achBackup[32];
                SaveSlotFileName(kslotBackupFirst + i, achBackup);
                return std::string(achBackup);
            },
            m_cBackup);
    }
    m_psave->EndBatch();
    return fWritten ? SAVEJOB_Finished : SAVEJOB_Failed;
}

int32_t CSaveJob::Run()
{
    if (!m_psave)
        return SAVEJOB_Failed;
    switch (m_op) {
    case SAVEOP_ReadAuto:
        return ReadSlot(kslotAuto);
    case SAVEOP_ReadSlot:
        return ReadSlot(m_slot);
    case SAVEOP_WriteAutoReadSlot:
        return WriteSlot(kslotAuto) == SAVEJOB_Finished ? ReadSlot(m_slot) : SAVEJOB_Failed;
    case SAVEOP_WriteNewGame:
    case SAVEOP_WriteSlot:
        return WriteSlot(m_slot);
    case SAVEOP_WriteAuto:
        return WriteSlot(kslotAuto);
    case SAVEOP_Delete: {
        if (m_slot == -1)
            return SAVEJOB_Failed;
        char achName[32];
        SaveSlotFileName(m_slot, achName);
        return m_psave->RemoveFile(achName) == qv::kSaveDone ? SAVEJOB_Finished : SAVEJOB_Failed;
    }
    default:
        return SAVEJOB_Failed;
    }
}

bool CSaveJob::WriteSaveBuffer(const SProfileData &data)
{
    const SSaveDisplay display = CurrentDisplay();
    m_cbFile = ::WriteSaveBuffer(data, m_pbBuffer.get(), &display);
    return m_cbFile > 0;
}

int32_t CGameState::ApplyLoadedSave(int32_t reqk)
{
    m_grfChanged = 0;
    const SSaveDisplay displayBefore = CurrentDisplay();

    // A load lands in a fresh record; the profile takes it only whole.
    auto pdata = std::make_unique<SProfileData>();
    const int32_t result = ReadSaveFile(m_savejob.m_pbBuffer.get(), m_savejob.m_cbFile, pdata.get());
    if (result != SAVEREAD_Ok) {
        if (result == SAVEREAD_TooNew) {
            CStr strText;
            GetGameText(&strText, kidTextSaveTooNew, nullptr, 0);
            qv::LogChannel(kszChannelGameState, "%s\n", strText.FEmpty() ? kszSaveTooNew : strText.Psz());
        }
        if (!m_fLive)
            Reset(kResetNewGame);
        return result;
    }

    ApplyDisplay({pdata->m_iDisplayA, pdata->m_fDisplayB, pdata->m_flHdrBrightness});
    if (reqk != SAVEREQK_LoadAuto) {
        // Only the start-up load takes the save's options; the display stays as the player has it.
        static_cast<SProfileOptions &>(*pdata) = m_dataCommitted;
        ApplyDisplay(displayBefore);
    }
    m_dataCommitted = *pdata;
    m_dataLive = m_dataCommitted;
    m_strWorldSaved = CStr();
    m_fLive = 1;
    // What the loaded progress unlocked is granted again where the platform lost it.
    PTrophyManager()->RequestResync();
    ++m_nChangeGeneration;
    ++m_nChange;
    return result;
}
