#pragma once

// The engine's start-up of Steam Input: its actions and its controller object. Main thread.

// Registers the Steam Input actions with the platform's action service.
void SetupSteamInputActions();
// Creates the controller object that reads Steam Input.
void CreateSteamInputJoy();
