#pragma once

// Parsers of option and data texts: integers, floats and booleans, with their
// named constants and words, and the prefixes of script type names. Pure
// apart from a first-use table set-up; errno is per thread.

// Integers keep the engine's 32-bit range: a value outside it fails rather
// than being cut down.

// The named constants ("INT_MAX", ...) first, then decimal or "0x" hex (a
// leading 0 is not octal). Mode 1 requires the whole text to be the number;
// any other mode accepts trailing characters. Null or empty text
// fails with *pn unchanged; any other failure leaves *pn 0.
bool FParseInt(const char *psz, int *pn, int mode);
// FParseInt with the whole text required.
bool ParseIntText(const char *psz, int *pn);
// Only the named constants, case-insensitively; *pn 0 and false when absent.
bool FParseIntConstant(const char *psz, int *pn);

// The named constants ("pi", "-halfPi", "FLT_MAX", ...) first, then the
// standard conversion; trailing characters are accepted.
bool FParseFloat(const char *psz, float *pf);
bool FParseFloatConstant(const char *psz, float *pf);

// Null or empty text gives 1; a false word 0, a true word 1, "-1" or "nil"
// -1. Any other text fails with *pn unchanged.
bool ParseBoolWord(const char *psz, int *pn);
// True only for a false or true word (or an empty text); *pf false otherwise.
bool FParseBool(const char *psz, bool *pf);

// Skips "list:" prefixes (counted) and one final "remote:". A prefix after
// "remote:" fails and leaves *ppsz null; so does a null text.
bool ParseSourcePrefixes(const char **ppsz, int *pcList, bool *pfRemote);
