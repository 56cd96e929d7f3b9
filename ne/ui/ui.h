#pragma once

#include "ne/object/so.h"

#include <cstdint>

constexpr int32_t kcidUi = 45;
constexpr int32_t kcidUiLast = 78; // CUi and its subclasses
constexpr int32_t kcidMenu = 46, kcidMenuLast = 48;

// Page states of a UI object.
constexpr int32_t kPageHidden = 0;
constexpr int32_t kPageShown = 2;

// The reflected UI object base: so far its open and active flags, its open and close variants
// and the hooks Open and Close run. Main thread.
class CUi : public CSo
{
public:
    QM_CLASS_IDENTITY(kcidUi)

    // Shows the screen unless it is open: the open flag, the open hook, shown, then active.
    void Open();
    // Hides an open screen: the open flag, the close hook, hidden, then FinishClose.
    void Close();
    // An active screen becomes inactive.
    void FinishClose();
    void SetOpenVariant(int32_t i) { m_iOpenVariant = i; }
    void SetCloseVariant(int32_t i) { m_iCloseVariant = i; }
    bool FIsOpen() const { return m_fOpen != 0; }
    bool FIsShown() const { return m_pageState == kPageShown; }

    virtual void OnOpen() {}
    virtual void OnClose() {}
    virtual void OnActivate() {}
    virtual void OnDeactivate() {}

    uint8_t m_fOpen = 0;
    uint8_t m_fActive = 0;
    int32_t m_pageState = kPageHidden;
    int32_t m_iOpenVariant = 0;
    int32_t m_iCloseVariant = 0;
    uint8_t m_fVisible = 0;          // the visible bit
    uint8_t m_fConfirmation = 0;     // a menu's confirmation flag: a confirmation popup is up over it
    uint8_t DRAW_IN_WORLD_SPACE = 0; // script property: placed in the world, not on the screen canvas
    uint8_t m_fKeepAlive = 0;        // a deferred unspawn may not take it
};

// The UI layer's main screen, registered with the world; null while there is none. Main thread.
extern CUi *g_puiMainScreen;
