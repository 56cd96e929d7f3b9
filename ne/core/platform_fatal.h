#pragma once

// The platform library's stop for violated preconditions and failing system calls:
// these are programming errors, not input errors, so there is no error return.
namespace ksd::Platform {

[[noreturn]] void PlatformFatal(const char *pszWhat);

} // namespace ksd::Platform
