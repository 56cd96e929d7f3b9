#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What code read from data may assume of the place it runs in.
struct SSpliceVerifyLimits
{
    uint32_t cbFrame = 0;  // stack bytes below the top an instruction may reach before a frame opens
    uint32_t cbLocals = 0; // local storage of the environment the code starts in (and its parents)
};

// Checks code from data before it runs: every instruction known and whole inside the code,
// its kinds known, its stack distances inside the frame, its local offsets inside the storage
// of the environment it names, and every branch landing on an instruction of the code. False
// with the offset of the first fault and a message.
bool FSpliceVerify(const uint8_t *pbCode, size_t cb, const SSpliceVerifyLimits &limits, size_t *pibFault,
                   std::string *pstrError);

// The gate every loader of code from data passes (assembled images, linked packs): the
// checks above, and on a fault one line on the log naming the source, the offset and the
// fault. False: the code must not run. The fault is also handed back when asked for.
bool FSpliceCodeAccept(const uint8_t *pbCode, size_t cb, const SSpliceVerifyLimits &limits,
                       const char *pszSource, size_t *pibFault = nullptr, std::string *pstrError = nullptr);

// Checks a property block from data: every instruction it runs, and each inline value and
// argument block, lies inside its section, and an instruction that ends the block comes before
// the section's end. False with the offset of the fault and a message.
bool FSpliceVerifyPropertyBlock(const uint8_t *pbCode, size_t cb, size_t *pibFault, std::string *pstrError);
