#pragma once

// The subcommands of worldkit. Each cmd_*.cpp defines one or more commands and registers them
// with a file-scope SWorldkitCommandReg; main() finds them by name.

struct SWorldkitCommand
{
    const char *pszName;
    const char *pszSummary; // one line for the command list
    const char *pszUsage;   // the command's own --help text
    // Arguments after the command name; returns the exit code.
    int (*pfnRun)(int argc, char **argv);
};

// Registers a command before main runs.
struct SWorldkitCommandReg
{
    explicit SWorldkitCommandReg(const SWorldkitCommand &cmd);
};

// The registered commands, sorted by name; null after the last.
const SWorldkitCommand *PWorldkitCommand(int i);
const SWorldkitCommand *PWorldkitCommandFind(const char *pszName);

// Prints "worldkit NAME: message" to stderr and returns 1.
int WorldkitFail(const char *pszCommand, const char *pszFormat, ...);
