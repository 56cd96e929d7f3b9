#include "ne/input/joylistener.h"

#include "ne/core/ary.h"
#include "ne/ui/glyphtextbox.h"

namespace {

CAry<CGlyphTextBox *> &Listeners()
{
    static CAry<CGlyphTextBox *> s_apbox(MEMK_Ary);
    return s_apbox;
}

} // namespace

void CJoyListener::Register(CGlyphTextBox *pbox)
{
    if (!pbox || pbox->m_iJoyListener >= 0)
        return;
    pbox->m_iJoyListener = Listeners().C();
    Listeners().Append(pbox);
}

void CJoyListener::Unregister(CGlyphTextBox *pbox)
{
    CAry<CGlyphTextBox *> &apbox = Listeners();
    const int i = pbox ? pbox->m_iJoyListener : -1;
    if (i < 0 || i >= apbox.C() || apbox[i] != pbox)
        return;
    CGlyphTextBox *pboxLast = apbox[apbox.C() - 1];
    apbox[i] = pboxLast;
    pboxLast->m_iJoyListener = i;
    apbox.RemoveAt(apbox.C() - 1);
    pbox->m_iJoyListener = -1;
}

void CJoyListener::RefreshAll()
{
    CAry<CGlyphTextBox *> &apbox = Listeners();
    for (int i = apbox.C() - 1; i >= 0; --i)
        apbox[i]->RefreshGlyphs();
}

int CJoyListener::Count()
{
    return Listeners().C();
}
