#pragma once

#include "extern/qvapp/Src/qvminidump.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Reading back a dump file written by the minidump service, and the crash-data records it
// carries. A dump cut short (a full disk, a fault while it was written) reads as incomplete:
// its header announces more than the file holds. Used by tools/qvdump and the tests.
namespace qv {

struct SQvDumpFile
{
    bool fReadable = false; // the file was read and starts with a dump header
    bool fValid = false;    // every stream the header announces is whole and nothing trails
    SQvDumpHeader header = {};
    std::map<uint32_t, std::string> streams; // whole streams by type
    std::vector<uint32_t> order;             // their types in file order

    bool FHas(QvDumpStream type) const { return streams.count(type) != 0; }
    const std::string &Stream(QvDumpStream type) const { return streams.at(type); }
    // The fault; zero when the stream is missing or short.
    SQvDumpException Exception() const;
    // The registers in the order they were stored, and by name.
    std::vector<std::pair<std::string, uint64_t>> RegisterList() const;
    std::map<std::string, uint64_t> Registers() const;
};

// False when the file cannot be read; the result says how much of it is a dump.
bool FReadDumpFile(const std::string &path, SQvDumpFile *pdump);

struct SQvCrashDataEntry
{
    std::string key;
    std::string value;
};

// Decodes crash-data records: the header record, entry records and the end record. The entries
// come out in the order they were written. False when a record is malformed (the entries up to
// it are kept); *pfEnded tells whether the end record was reached.
bool FDecodeCrashData(const std::string &bytes, std::vector<SQvCrashDataEntry> *pentries, bool *pfEnded);

// The dump as "key = value" lines: header, fault, registers, modules, log tail, crash-data
// entries in order, and last "status = complete" or "status = incomplete". False when the dump
// or its crash-data records were cut short.
bool FDumpText(const SQvDumpFile &dump, std::string *ptext);

} // namespace qv
