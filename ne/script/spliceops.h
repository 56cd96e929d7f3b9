#pragma once

// The interpreter's pieces shared between its loop and its call instructions. Main thread.

#include "ne/script/splicethread.h"

#include <cstdint>
#include <cstring>

class CSpliceEnv;

inline uint8_t *PbAlignUp(const uint8_t *pb, uintptr_t cbAlign)
{
    return reinterpret_cast<uint8_t *>((reinterpret_cast<uintptr_t>(pb) + cbAlign - 1) & ~(cbAlign - 1));
}

template <class T> T ReadAt(const uint8_t *pb)
{
    T t;
    std::memcpy(&t, pb, sizeof(T));
    return t;
}

template <class T> void WriteAt(uint8_t *pb, T t)
{
    std::memcpy(pb, &t, sizeof(T));
}

// The bytes an accessor or resolver delegate takes in code: the accessor thunk {function;
// this-adjustment} and room to spare. A member record is an accessor delegate followed by a
// resolver delegate.
constexpr int kcbSpliceDelegate = 24;

// Room for cb more bytes above the top (the buffer grows, its values' registrations follow);
// false when no block could be had.
bool FSpliceStackEnsure(CSpliceThread *pthread, uint64_t cb);
// Lowers the top to pbTop, releasing the registered values above it.
void SpliceStackPopTo(CSpliceThread *pthread, uint8_t *pbTop);
// Raises an error level; true when the running thread is being aborted.
bool FSpliceError(int level);

// The call instructions, each answering the next instruction's address (null: the
// instruction stopped on an error and the thread is aborting).
const uint8_t *PbOpScope(CSpliceThread *pthread, const uint8_t *pw, bool fFrame);
void OpEndScope(CSpliceThread *pthread);
const uint8_t *PbOpCallProc(CSpliceThread *pthread, const uint8_t *pw, const CLambda *plam, uint32_t cbPop);
const uint8_t *PbOpCallVar(CSpliceThread *pthread, const uint8_t *pw, bool fExact);
void OpClosure(CSpliceThread *pthread);
const uint8_t *PbOpProcByName(CSpliceThread *pthread, const uint8_t *pw);
const uint8_t *PbOpReturn(CSpliceThread *pthread, const uint8_t *pw);
void OpDefer(CSpliceThread *pthread, uint32_t cbPop);
void OpStartThread(CSpliceThread *pthread, uint32_t depth);
const uint8_t *PbOpNative(CSpliceThread *pthread, const uint8_t *pw);
CSpliceEnv *PEnvAtDepth(CSpliceThread *pthread, uint32_t depth);
// Members and variables of other objects, type assertions, typed lists, struct fields and
// strings.
const uint8_t *PbOpObject(CSpliceThread *pthread, const uint8_t *pw);
// Opcode 212: waits on a new signal waitable for the signal W.
const uint8_t *PbOpWaitSignal(CSpliceThread *pthread, const uint8_t *pw);

// The return's environment stack: environments a return leaves stay alive until it is done.
void MarkSpliceReturnEnvs();
