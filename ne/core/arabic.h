#pragma once

// Contextual shaping of Arabic letters for display: each shaped letter of the
// run [pwchFirst, pwchLast] becomes its isolated, final, initial or medial
// presentation form by its neighbours, and lam followed by alef becomes one
// ligature (the lam's place then holds U+FEFF). Harakat and other transparent
// marks are passed over; tatweel and the zero width joiner join. In place;
// any thread.
void ShapeArabicRun(char16_t *pwchFirst, char16_t *pwchLast);
