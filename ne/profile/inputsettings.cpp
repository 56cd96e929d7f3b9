#include "ne/profile/inputsettings.h"

#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsettings.h"
#include "ne/core/frameclock.h"
#include "ne/input/aimassist.h"
#include "ne/input/usermgr.h"
#include "ne/online/telemetry.h"
#include "ne/profile/playerprofile.h"

namespace {

constexpr int kSectionInput = qv::kSectionInput;
constexpr int kSectionRoot = qv::kSectionRoot;
constexpr float kflSensDefault = 0.5f;
constexpr float kflControllerSoundDefault = 1.0f;
constexpr int32_t kGameDataUnchosen = -1;
constexpr int32_t kcMkbToggle = 8;
constexpr int32_t kdtickSpeakerPreview = 2160; // 1.5 seconds

qv::IQvSettings *PSettings()
{
    return qv::FServicesCreated() ? qv::GetSettings() : nullptr;
}

bool FGetBool(const char *pszKey)
{
    bool f = false;
    const bool fDefault = false;
    if (qv::IQvSettings *psettings = PSettings())
        psettings->GetBoolOrDefault(pszKey, kSectionInput, &f, &fDefault);
    return f;
}

void SetBool(const char *pszKey, bool f)
{
    if (qv::IQvSettings *psettings = PSettings())
        psettings->SetBool(pszKey, kSectionInput, f);
}

float GetFloat(const char *pszKey, int section, float flDefault)
{
    float fl = flDefault;
    if (qv::IQvSettings *psettings = PSettings())
        psettings->GetFloatOrDefault(pszKey, section, &fl, &flDefault);
    return fl;
}

void SetFloat(const char *pszKey, int section, float fl)
{
    if (qv::IQvSettings *psettings = PSettings())
        psettings->SetFloat(pszKey, section, fl);
}

int32_t GetInt(const char *pszKey, int section, int32_t nDefault)
{
    int32_t n = nDefault;
    if (qv::IQvSettings *psettings = PSettings())
        psettings->GetIntOrDefault(pszKey, section, &n, &nDefault);
    return n;
}

void SetInt(const char *pszKey, int section, int32_t n)
{
    if (qv::IQvSettings *psettings = PSettings())
        psettings->SetInt(pszKey, section, n);
}

} // namespace

bool FInvertAimHoriz() { return FGetBool("InvertAimHoriz"); }
bool FInvertAimVert() { return FGetBool("InvertAimVert"); }
bool FInvertCameraHoriz() { return FGetBool("InvertCameraHoriz"); }
bool FInvertCameraVert() { return FGetBool("InvertCameraVert"); }
void SetInvertAimHoriz(bool f) { SetBool("InvertAimHoriz", f); }
void SetInvertAimVert(bool f) { SetBool("InvertAimVert", f); }
void SetInvertCameraHoriz(bool f) { SetBool("InvertCameraHoriz", f); }
void SetInvertCameraVert(bool f) { SetBool("InvertCameraVert", f); }

float GetSensAimHoriz() { return GetFloat("SensAimHoriz", kSectionInput, kflSensDefault); }
float GetSensAimVert() { return GetFloat("SensAimVert", kSectionInput, kflSensDefault); }
float GetSensCameraHoriz() { return GetFloat("SensCameraHoriz", kSectionInput, kflSensDefault); }
float GetSensCameraVert() { return GetFloat("SensCameraVert", kSectionInput, kflSensDefault); }
void SetSensAimHoriz(float fl) { SetFloat("SensAimHoriz", kSectionInput, fl); }
void SetSensAimVert(float fl) { SetFloat("SensAimVert", kSectionInput, fl); }
void SetSensCameraHoriz(float fl) { SetFloat("SensCameraHoriz", kSectionInput, fl); }
void SetSensCameraVert(float fl) { SetFloat("SensCameraVert", kSectionInput, fl); }

bool FIsMkbToggleSetting(int32_t i)
{
    if (i < 0 || i >= kcMkbToggle)
        return false;
    return (uint32_t(GetInt("MkbToggleSettings", kSectionInput, 0)) >> i) & 1;
}

void SetMkbToggleSettings(uint32_t grf)
{
    SetInt("MkbToggleSettings", kSectionInput, int32_t(grf & 0xff));
}

bool FIsToggleSetting(int32_t i)
{
    if (g_fKeyboardActive)
        return FIsMkbToggleSetting(i);
    return g_gamestate.m_dataLive.m_afOptionI[0] != 0;
}

int32_t GetVoiceChatMode() { return GetInt("VoiceChatMode", kSectionInput, 0); }
void SetVoiceChatMode(int32_t n) { SetInt("VoiceChatMode", kSectionInput, n); }

float GetControllerSoundVolume()
{
    return GetFloat("ControllerSoundVolume", kSectionRoot, kflControllerSoundDefault);
}

void SetControllerSoundVolume(float fl)
{
    SetFloat("ControllerSoundVolume", kSectionRoot, fl);
    g_tickPadSpeakerPreviewEnd = g_frameclock.m_aclk[CLOCKK_Game].m_tick + kdtickSpeakerPreview;
}

int32_t GetGameData()
{
    return GetInt("GameData", kSectionRoot, kGameDataUnchosen);
}

void SetGameData(int32_t n)
{
    qv::IQvSettings *psettings = PSettings();
    if (!psettings || n == GetGameData())
        return;
    psettings->SetInt("GameData", kSectionRoot, n);
    g_telemetry.OnGameDataChanged(n);
}

void SetTNWLinkInfo(int32_t state, const char *pszIdA, const char *pszIdB)
{
    qv::IQvSettings *psettings = PSettings();
    if (!psettings)
        return;
    psettings->SetInt("TNWLinkInfo_State", kSectionRoot, state);
    psettings->SetString("TNWLinkInfo_Id_A", kSectionRoot, pszIdA ? pszIdA : "");
    psettings->SetString("TNWLinkInfo_Id_B", kSectionRoot, pszIdB ? pszIdB : "");
}
