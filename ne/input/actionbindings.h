#pragma once

// The keyboard and mouse action bindings kept by the platform's action service. Main thread.
class CActionBindings
{
public:
    // The saved bindings of the current user.
    static void Load();
    // Per frame.
    static void Update();
    // Tells the binding glue when Steam Input rebinds.
    static void InstallSteamRebindCallback();
};
