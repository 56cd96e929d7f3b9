#pragma once

// Loading of libraries that ship with the program, only when their publisher's signature
// verifies. The library is looked for in the program's own folder alone and loaded by the same
// absolute path that was checked. Safe on any thread.
namespace qv {

// A module handle, or null when the name is not a plain file name, the file is missing or its
// signature does not verify.
void *LoadSignedLibrary(const char *pszFileName);

} // namespace qv
