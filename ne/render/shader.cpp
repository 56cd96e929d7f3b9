#include "ne/render/shader.h"

bool FFormatNeedsConversion(uint32_t format)
{
    return format == 0 || format == 6 || format == 7 || format == 8 || format == 14;
}
