#pragma once

#include <string>

namespace qmtest {

// The per-user root every test writes under; a fresh temporary folder made by
// the test program's main and removed when it ends.
const std::string &TempHome();

// A fresh, empty folder below TempHome() for one test.
std::string MakeTempDir(const char *prefix);

}  // namespace qmtest
