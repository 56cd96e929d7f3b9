// The float-curve constructors of the math natives: a new curve from linear or Bezier keys.

#include "ne/natives/floatkeys.h"
#include "ne/natives/nativebodies.h"
#include "ne/script/listview.h"

CFloatKeys *NativeFloatKeysLinear(const CGlobalNativeCtx *, const SListView<CSpliceStruct *> *llkg)
{
    auto *pkeys = new CFloatKeys;
    if (pkeys)
        pkeys->SetLinearKeys(llkg->m_a, llkg->m_c);
    return pkeys;
}

CFloatKeys *NativeFloatKeysBezier(const CGlobalNativeCtx *, const SListView<CSpliceStruct *> *lbzgk)
{
    auto *pkeys = new CFloatKeys;
    if (pkeys)
        pkeys->BezierKeysSet(lbzgk->m_a, lbzgk->m_c);
    return pkeys;
}
