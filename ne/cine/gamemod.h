#pragma once

#include "ne/script/basic.h"
#include "ne/world/worldmgr.h"

#include <cstddef>
#include <cstdint>

// Game modifiers: flags that hold the world's counted locks while set (a cinematic's hands-off,
// no pause, letterbox, and the others below). Main thread only.
enum fgamemod : uint32_t
{
    FGAMEMOD_HandsOff = 1,
    FGAMEMOD_NoPause = 2,
    FGAMEMOD_Letterbox = 4,
    FGAMEMOD_TakeFive = 8,
    FGAMEMOD_HideHud = 16,
    FGAMEMOD_DisableGlints = 32,
    FGAMEMOD_DisableRumble = 64,
    FGAMEMOD_SimplePauseMenu = 128,
    FGAMEMOD_None = 0,
    FGAMEMOD_AllExceptNoPauseAndDisableRumble = 0xbd,
    FGAMEMOD_AllExceptDisableRumble = 0xbf,
    FGAMEMOD_AllExceptNoPause = 0xfd,
    FGAMEMOD_All = 0xff,
};

class CGameMod : public CBasic
{
public:
    CGameMod() = default;
    // Releases every lock it holds.
    ~CGameMod() override;

    static void *operator new(size_t cb) noexcept;
    static void operator delete(void *pv) noexcept;

    const SClassRecord *PDescriptor() const override;
    int32_t ClassId() const override;

    // Pushes the lock of each flag that becomes set and pops the lock of each that clears.
    void SetFlags(uint32_t grf);
    uint32_t Flags() const { return m_lockset.m_grf; }

    // "LETTERBOX_SPEED" (an LTRBXSPDK) and "DISABLE_GLINT_KIND" (a DISABLEGLINTK): stored as
    // given; whoever applies the letterbox and the glints reads them.
    int32_t LetterboxSpeed() const { return m_ltrbxspdk; }
    void SetLetterboxSpeed(int32_t ltrbxspdk) { m_ltrbxspdk = ltrbxspdk; }
    int32_t GlintKind() const { return m_glintk; }
    void SetGlintKind(int32_t glintk) { m_glintk = glintk; }

    CWorldLockSet m_lockset;
    int32_t m_ltrbxspdk = 0; // the letterbox's speed kind
    int32_t m_glintk = 0;    // the kind of glints switched off
};
