// The save job's buffer, and the load step that applies what a load put into it.

#include "ne/profile/savejob.h"

#include "extern/qvapp/Src/qvlog.h"
#include "ne/core/str.h"
#include "ne/profile/playerprofile.h"
#include "ne/profile/savefile.h"
#include "ne/render/rendercontext.h"
#include "ne/ui/gametext.h"

namespace {

constexpr char kszChannelGameState[] = "GameState";
constexpr uint64_t kidTextSaveTooNew = 0xD07D2FD82A146D06;
constexpr char kszSaveTooNew[] =
    "This save data was created by a newer version of Quillmarch. You must install the "
    "latest update to play this save.";
constexpr int kResetNewGame = 1;

SSaveDisplay CurrentDisplay()
{
    return {g_renderctx.m_iDisplayA, g_renderctx.m_fDisplayB, g_renderctx.m_flHdrBrightness};
}

void ApplyDisplay(const SSaveDisplay &display)
{
    g_renderctx.SetDisplaySettings(display.iDisplayA, display.fDisplayB != 0);
    g_renderctx.SetHdrBrightness(display.flHdrBrightness);
}

} // namespace

CSaveJob::CSaveJob() : m_pbBuffer(new uint8_t[size_t(kcbSaveBuffer)]), m_cbBuffer(kcbSaveBuffer) {}

CSaveJob::~CSaveJob() = default;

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
    m_fLive = 1;
    ++m_nChangeGeneration;
    ++m_nChange;
    return result;
}
