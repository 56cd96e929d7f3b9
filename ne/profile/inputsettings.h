#pragma once

#include <cstdint>

// The options that belong to this PC and its input devices: kept in the platform settings store
// (section "Input" unless noted), never in a save. Without a settings store the readers give
// the defaults and the writers store nothing. Main thread.

bool FInvertAimHoriz();
bool FInvertAimVert();
bool FInvertCameraHoriz();
bool FInvertCameraVert();
void SetInvertAimHoriz(bool f);
void SetInvertAimVert(bool f);
void SetInvertCameraHoriz(bool f);
void SetInvertCameraVert(bool f);

float GetSensAimHoriz(); // 0.5 by default
float GetSensAimVert();
float GetSensCameraHoriz();
float GetSensCameraVert();
void SetSensAimHoriz(float fl);
void SetSensAimVert(float fl);
void SetSensCameraHoriz(float fl);
void SetSensCameraVert(float fl);

// Toggle behaviour of action i (0..7) with keyboard and mouse; false above 7.
bool FIsMkbToggleSetting(int32_t i);
void SetMkbToggleSettings(uint32_t grf); // the whole mask, bits 0..7
// With keyboard and mouse active the bit of "MkbToggleSettings"; else the one pad toggle byte.
bool FIsToggleSetting(int32_t i);

int32_t GetVoiceChatMode();
void SetVoiceChatMode(int32_t n);

// Root section. The setter starts a 1.5-second preview on the pad's speaker.
float GetControllerSoundVolume();
void SetControllerSoundVolume(float fl);

// Root section; -1 while the player has not chosen. The setter writes only a changed value and
// then tells the telemetry layer.
int32_t GetGameData();
void SetGameData(int32_t n);

// Root section: the link between the platform account and the console maker's network account.
void SetTNWLinkInfo(int32_t state, const char *pszIdA, const char *pszIdB);
