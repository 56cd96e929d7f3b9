#pragma once

#include <cstdint>

// The display-change handshake between the main thread and the render side, over three
// auto-reset events: the main thread sets begin and waits for render-done; the render side takes
// begin, applies the change, sets render-done and (unless decoupled) waits for main-done, which
// the main thread sets once it has finished. Each wait for the other side ends after a time-out
// with a log line, so a side that is gone never hangs the other; a signal left over from a change
// that timed out is dropped before the next change uses that event.
namespace qv {

class QvEvent;

constexpr int64_t kmsDisplayHandshakeTimeout = 10000;

struct SQvDisplayHandshake
{
    QvEvent *pevBegin;      // set by the main thread
    QvEvent *pevRenderDone; // set by the render side
    QvEvent *pevMainDone;   // set by the main thread
};

// Main thread: starts a change.
void StartDisplayChange(const SQvDisplayHandshake &hs);
// Main thread: waits for the render side. False (logged) when it did not answer in time; a begin
// it never took is taken back, so the change is cancelled cleanly.
bool FAwaitRenderSide(const SQvDisplayHandshake &hs, int64_t msTimeout);
// Main thread: releases a render side that waits for it.
void FinishDisplayChange(const SQvDisplayHandshake &hs);

// Render side: takes a begun change; with fWait it waits for one (false, logged, after the
// time-out), otherwise it only tests.
bool FTakeDisplayChange(const SQvDisplayHandshake &hs, bool fWait, int64_t msTimeout);
// Render side: reports the change applied; with fWaitMain waits for the main thread to finish
// (logged when it does not in time).
void FinishRenderSide(const SQvDisplayHandshake &hs, bool fWaitMain, int64_t msTimeout);

} // namespace qv
