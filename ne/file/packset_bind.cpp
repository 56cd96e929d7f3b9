#include "ne/file/pack.h"
#include "ne/file/packset.h"

uint32_t PackBindingWord(int kind, uint64_t hashName)
{
    (void)kind;
    (void)hashName;
    return 0;
}
