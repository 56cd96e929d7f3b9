#pragma once

#include "ne/core/ary.h"
#include "ne/object/so.h"

#include <cstdint>

class CJoy;
class CView;

constexpr int32_t kcidPo = 13; // posed objects, up to the characters' last id

// The posed object: a solid object a player can control. It claims a user id (one object per
// id, kept in the user table), the controller consumers opened for that user on its behalf, an
// integrated camera mode made on demand and an optional view override. Main thread.
class CPo : public CSo
{
public:
    CPo() = default;
    // Drops the view override and the camera mode, and its consumer references.
    ~CPo() override;
    QM_CLASS_IDENTITY(kcidPo)

    // Closes every consumer, drops the view override and gives up the user id.
    void Despawn() override;
    // The integrated camera mode, spawned without an owner when there is none.
    virtual CLo *PIntegratedCamera();

    // "userid": nothing when unchanged; a new id is first taken from the object holding it.
    void SetUserId(int32_t id);
    int32_t UserId() const { return m_userid; }
    // "VIEW_OVERRIDE".
    void SetViewOverride(CView *pview);
    CView *PViewOverride() const { return m_pviewOverride; }
    // "VIEW": the override when set, else the world's current view.
    CView *PView() const;
    // "INTEGRATED_CAMERA": the current mode, null when none (nothing is spawned).
    CLo *PIntegratedCameraCurrent() const { return m_ploCmIntegrated; }
    void SetIntegratedCamera(CLo *plo);

    // A consumer for the pad of the object's user (no pad for user -1), linked to the object;
    // null when the pool is exhausted. The object keeps a reference, the caller gets one.
    CJoy *PJoyNewWithMask(int32_t priority, const int32_t *abtnk, int cbtnk, const int32_t *aabscapk,
                          int cabscapk);
    int CJoyOpen() const { return m_arypjoy.C(); }
    CJoy *PJoyOpen(int i) const { return m_arypjoy[i]; }

    int32_t m_userid = -1;            // "USERID" value, -1 none
    CAry<CJoy *> m_arypjoy{MEMK_Ary}; // counted
    CView *m_pviewOverride = nullptr; // weak; scripts read it in place

private:
    void DetachJoys();

    CLo *m_ploCmIntegrated = nullptr; // weak
};

// The object as a posed object; null for one outside that tree.
CPo *PPo(CBasic *pobj);

constexpr int32_t kcidStunAnimationMap = 330;

// A map from stun kinds to animations; its operations live with the character code.
class CStunAnimationMap final : public CLo
{
public:
    QM_CLASS_IDENTITY(kcidStunAnimationMap)
    CAry<void *> m_aryA{MEMK_Ary};
    CAry<void *> m_aryB{MEMK_Ary};
};
