#pragma once

// Path texts of the file layer. Paths are normalised with "\" between
// folders; the platform calls of this host take "/".

constexpr int kcchFaPath = 256; // a path buffer: 255 characters and the terminator

// In place: "/" becomes "\" and a ".." component removes the component
// before it. With fLower, ASCII capitals become lower case as well; paths on
// this host's disks keep their case, since its file names are case-sensitive.
void FaNormalisePath(char *psz, bool fLower);
// The text the host's file calls take: "\" becomes "/". A path that does not
// fit, terminator included, is refused (false, empty output), never cut.
bool FaPlatformPath(const char *psz, char *pchOut, int cchOut);
