#include "ne/file/packformat.h"

uint64_t SectionAllocSize(const SPackSection *psection)
{
    if (psection->cFixup <= 0 || psection->fixups == 0)
        return psection->cb;
    const SPackFixup *pfixupLast =
        reinterpret_cast<const SPackFixup *>(psection->fixups) + (psection->cFixup - 1);
    if (pfixupLast->type != kfixupAllocExtra)
        return psection->cb;
    return (uint64_t(psection->cb) + 15) / 16 * 16 + pfixupLast->value;
}
