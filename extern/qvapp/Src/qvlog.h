#pragma once

#include <cstdarg>

// The program's one text log: a file per run, truncated at each start, one line per call,
// flushed after every line. Standard output and standard error go into the same file while it
// is open. Any thread may log; lines never interleave.
namespace qv {

constexpr int kcbLogLine = 4096;    // a line holds at most 4095 bytes
constexpr int kcbLogTail = 1048576; // what ReadTail returns at most
constexpr char kszLogClosedLine[] = "--- HALVANE log closed ---";

class IQvLog
{
public:
    virtual ~IQvLog() = default;
    // Opens the file and writes the start-up banner; true at once when already started.
    virtual bool Start() = 0;
    // (Re)opens the file, truncating it; false when it cannot be opened.
    virtual bool Open() = 0;
    virtual void Close() = 0;
    // The last kcbLogTail bytes written, zero-terminated.
    virtual const char *ReadTail() = 0;
    // The log file's full path (UTF-16), built on first use; empty when no folder exists.
    virtual const char16_t *GetLogPath() = 0;
    // Text as given; WriteLine adds the line end. Dropped while the file is closed.
    virtual void WriteRaw(const char *pszText) = 0;
    virtual void WriteLine(const char *pszText) = 0;
    // "hh:mm:ss:mmm (thread id) > [channel] message"; no brackets for an empty channel.
    virtual void Log(const char *pszChannel, const char *pszFormat, ...)
        __attribute__((format(printf, 3, 4))) = 0;
    virtual void LogMemoryStatistics(const char *pszChannel) = 0;
    virtual void LogOsDescription(const char *pszChannel) = 0;
};

IQvLog *NewLog();

// One formatted line on a channel of plog; nothing when plog is null. For callers that format
// their own variadic arguments.
void LogToV(IQvLog *plog, const char *pszChannel, const char *pszFormat, va_list args);
// One line on a channel of the table's log; nothing while there is no table or log.
void LogChannel(const char *pszChannel, const char *pszFormat, ...) __attribute__((format(printf, 2, 3)));

} // namespace qv
