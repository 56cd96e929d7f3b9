#include "extern/qvapp/Src/qvcrashcontext.h"

#include <cstring>
#include <ucontext.h>

namespace qv {
namespace {

void SetRegister(SQvRegister *preg, const char *pszName, uint64_t value)
{
    std::memset(preg->szName, 0, sizeof(preg->szName));
    std::memcpy(preg->szName, pszName, strnlen(pszName, sizeof(preg->szName) - 1));
    preg->value = value;
}

const mcontext_t &Machine(const void *pvContext)
{
    return static_cast<const ucontext_t *>(pvContext)->uc_mcontext;
}

} // namespace

#if defined(__x86_64__)

uint32_t CrashMachine()
{
    return kMachineAmd64;
}

uint64_t StackPointerOf(const void *pvContext)
{
    return pvContext ? uint64_t(Machine(pvContext).gregs[REG_RSP]) : 0;
}

uint64_t InstructionPointerOf(const void *pvContext)
{
    return pvContext ? uint64_t(Machine(pvContext).gregs[REG_RIP]) : 0;
}

int ReadRegisters(const void *pvContext, SQvRegister *aReg, int cMax)
{
    if (!pvContext)
        return 0;
    static constexpr struct
    {
        const char *pszName;
        int iReg;
    } s_aReg[] = {
        {"rax", REG_RAX}, {"rbx", REG_RBX}, {"rcx", REG_RCX},    {"rdx", REG_RDX},       {"rsi", REG_RSI},
        {"rdi", REG_RDI}, {"rbp", REG_RBP}, {"rsp", REG_RSP},    {"r8", REG_R8},         {"r9", REG_R9},
        {"r10", REG_R10}, {"r11", REG_R11}, {"r12", REG_R12},    {"r13", REG_R13},       {"r14", REG_R14},
        {"r15", REG_R15}, {"rip", REG_RIP}, {"eflags", REG_EFL}, {"trapno", REG_TRAPNO}, {"err", REG_ERR},
    };
    const mcontext_t &mc = Machine(pvContext);
    int c = 0;
    for (const auto &reg : s_aReg) {
        if (c == cMax)
            break;
        SetRegister(&aReg[c++], reg.pszName, uint64_t(mc.gregs[reg.iReg]));
    }
    return c;
}

#elif defined(__aarch64__)

uint32_t CrashMachine()
{
    return kMachineArm64;
}

uint64_t StackPointerOf(const void *pvContext)
{
    return pvContext ? uint64_t(Machine(pvContext).sp) : 0;
}

uint64_t InstructionPointerOf(const void *pvContext)
{
    return pvContext ? uint64_t(Machine(pvContext).pc) : 0;
}

int ReadRegisters(const void *pvContext, SQvRegister *aReg, int cMax)
{
    if (!pvContext)
        return 0;
    const mcontext_t &mc = Machine(pvContext);
    int c = 0;
    char szName[kcchRegisterName] = "x";
    for (int i = 0; i < 31 && c < cMax; ++i) {
        szName[1] = char('0' + i / 10);
        szName[2] = char('0' + i % 10);
        SetRegister(&aReg[c++], szName, mc.regs[i]);
    }
    if (c < cMax)
        SetRegister(&aReg[c++], "sp", mc.sp);
    if (c < cMax)
        SetRegister(&aReg[c++], "pc", mc.pc);
    if (c < cMax)
        SetRegister(&aReg[c++], "pstate", mc.pstate);
    return c;
}

#else

uint32_t CrashMachine()
{
    return kMachineUnknown;
}

uint64_t StackPointerOf(const void *)
{
    return 0;
}

uint64_t InstructionPointerOf(const void *)
{
    return 0;
}

int ReadRegisters(const void *, SQvRegister *, int)
{
    return 0;
}

#endif

} // namespace qv
