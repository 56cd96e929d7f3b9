#pragma once

#include <cstdint>
#include <map>
#include <string>

// Stand-in for the version resource that the program's executable carries: the file version
// and the product strings, by language and code page. The program file carries the build's own
// resource; other files carry none. Tests replace or remove the program's resource through the
// seam. Any thread may call; one lock guards the resource.
namespace version {

struct SVersionInfo
{
    uint32_t fileVersionMS = 0; // major << 16 | minor
    uint32_t fileVersionLS = 0; // build << 16 | revision
    bool fHasTranslation = true;
    uint16_t language = 0x0409;
    uint16_t codePage = 0x04b0;
    // Texts by "%04x%04x\Name" (language, code page, value name).
    std::map<std::string, std::u16string> strings;
};

// The build's resource: product "Quillmarch", file version 0.1.0.0.
SVersionInfo BuildVersionInfo();

// The resource of a file; false when it carries none.
bool FReadFileVersionInfo(const std::string &path, SVersionInfo *pinfo);
// A text by its block path "\StringFileInfo\%04x%04x\Name"; false when absent.
bool FQueryString(const SVersionInfo &info, const std::string &block, std::u16string *pText);

// Test seam for the program file's resource.
void SetProgramVersionInfo(const SVersionInfo &info);
void RemoveProgramVersionInfo();
void Reset();

} // namespace version
