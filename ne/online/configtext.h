#pragma once

#include "ne/core/ary.h"

// Decrypts a text the servers send encrypted for this program: Base64 of
// RSA-OAEP blocks under the program's key (key slot 0). The plaintexts are
// joined and end with a NUL. All or nothing: a text that does not decode, or
// any block that does not decrypt, leaves the output empty and returns false;
// so does a plaintext shorter than 2 bytes.
bool DecryptConfigText(const char *pchText, int cchText, CAry<char> *paryOut);
