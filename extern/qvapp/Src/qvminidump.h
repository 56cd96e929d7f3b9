#pragma once

#include <cstdint>

// The minidump service (service slot 19): writes one dump file when the program crashes, into
// the user folder beside the log, named "<product>-<version> yyyy-mm-dd-hh-mm-ss.mdmp".
//
// Dump file format (little-endian): an SQvDumpHeader, then cStream streams, each an
// SQvDumpStreamHeader followed by cb bytes and zero padding to a multiple of 8:
//   kDumpStreamException  SQvDumpException: the fault (code, signal, addresses, thread)
//   kDumpStreamRegisters  SQvDumpRegisters, then cRegister SQvRegister (16 bytes,
//                         qvcrashcontext.h): the faulting
//                         thread's registers
//   kDumpStreamModules    text: the executable mappings of the process, one line each in the
//                         form of /proc/self/maps (address range, offset, file), for symbols
//   kDumpStreamCrashData  the crash-data records (MessagePack, see qvstructureddata.h)
//   kDumpStreamComment    the comment bytes as given: the end of the log, zero-terminated
// A stream whose data is missing (no registers, no comment) is left out.
namespace qv {

struct SQvExceptionPointers;

// A calendar time to the millisecond (local time for a dump).
struct SQvSystemTime
{
    uint16_t wYear;
    uint16_t wMonth;     // 1..12
    uint16_t wDayOfWeek; // 0 = Sunday
    uint16_t wDay;
    uint16_t wHour;
    uint16_t wMinute;
    uint16_t wSecond;
    uint16_t wMilliseconds;
};

constexpr char kszDumpMagic[8] = "QVMDMP1";
constexpr uint32_t kDumpVersion = 1;
constexpr char kszDumpExtension[] = ".mdmp";
constexpr int kcchDumpNameMax = 255; // the formatted part of the file name
constexpr uint32_t kcbDumpStreamAlign = 8;

enum QvDumpStream : uint32_t
{
    kDumpStreamException = 1,
    kDumpStreamRegisters = 2,
    kDumpStreamModules = 3,
    kDumpStreamCrashData = 4,
    kDumpStreamComment = 10,
};

struct SQvDumpHeader
{
    char magic[8]; // kszDumpMagic
    uint32_t version;
    uint32_t cStream;
    uint32_t processId;
    uint32_t threadId; // the thread that wrote the dump
    SQvSystemTime time;
};
static_assert(sizeof(SQvDumpHeader) == 40, "dump header layout");

struct SQvDumpStreamHeader
{
    uint32_t type; // QvDumpStream
    uint32_t cb;   // data bytes, padding excluded
};
static_assert(sizeof(SQvDumpStreamHeader) == 8, "dump stream header layout");

struct SQvDumpException
{
    uint32_t code; // the system exception code the fault maps to
    int32_t signal;
    int32_t signalCode;
    uint32_t threadId; // the thread that faulted
    uint64_t faultAddress;
    uint64_t exceptionAddress;
};
static_assert(sizeof(SQvDumpException) == 32, "dump exception layout");

struct SQvDumpRegisters
{
    uint32_t machine; // kMachineAmd64, kMachineArm64
    uint32_t cRegister;
};

class IQvMiniDump
{
public:
    virtual ~IQvMiniDump() = default;
    // Once per process: false at once on a later call, and false when the file cannot be
    // created (logged on "Crash"). True once the file was created, even when writing it failed.
    // The comment (may be null) is stored with the given size.
    virtual bool WriteDump(const SQvExceptionPointers &ex, const SQvSystemTime &time, const char *pComment,
                           uint32_t cbComment) = 0;
};

IQvMiniDump *NewMiniDump();

} // namespace qv
