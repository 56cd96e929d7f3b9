#pragma once

// Loading of libraries that ship with the program, only when their publisher's signatures
// verify: a valid primary signature and exactly one nested signature made with the publisher's
// key. That key is configuration: the 411-byte RSA public-key blob in the file "publisher.key"
// in the program's folder; without it every library is refused. A library is looked for in the
// program's own folder alone, and the one descriptor opened for the check is the one the
// library is loaded from, so the file cannot be swapped in between. Safe on any thread.
namespace qv {

// A module handle, or null when the name is not a plain file name, the file is missing or its
// signatures do not verify (the library is then not loaded).
void *LoadSignedLibrary(const char *pszFileName);

// True when the library of that name in the program's folder has a valid primary signature,
// exactly one nested signature, and that one was made by the publisher.
bool FVerifyLibrarySignature(const char *pszFileName);

// True when the file's one verified nested signature was made with the publisher's key.
bool FCheckNestedSignaturePublisher(const char *pszFullPath);

} // namespace qv
