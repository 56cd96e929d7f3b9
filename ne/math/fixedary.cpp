#include "ne/math/fixedary.h"

// Float arrays of capacity 7 and 4 hold blend weights; their tables live here.
template class CFixedAryViewBase<float>;
template class CFixedAryView<float, 7>;
template class CFixedAryView<float, 4>;
