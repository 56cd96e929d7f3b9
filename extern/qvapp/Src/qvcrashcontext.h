#pragma once

#include <cstdint>

// The registers of a fault, read from the signal's machine context (a ucontext_t). Plain reads:
// safe inside a signal handler.
namespace qv {

// Machine kinds of a dump's register list.
constexpr uint32_t kMachineUnknown = 0;
constexpr uint32_t kMachineAmd64 = 0x8664;
constexpr uint32_t kMachineArm64 = 0xAA64;

constexpr int kcchRegisterName = 8;
constexpr int kcRegisterMax = 40;

struct SQvRegister
{
    char szName[kcchRegisterName]; // lower case, zero-padded
    uint64_t value;
};
static_assert(sizeof(SQvRegister) == 16, "a dump stores registers in this layout");

uint32_t CrashMachine();
// 0 without a context.
uint64_t StackPointerOf(const void *pvContext);
uint64_t InstructionPointerOf(const void *pvContext);
// Fills at most cMax registers; returns how many (0 without a context).
int ReadRegisters(const void *pvContext, SQvRegister *aReg, int cMax);

} // namespace qv
