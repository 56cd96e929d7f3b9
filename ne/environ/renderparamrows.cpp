#include "ne/environ/renderparams.h"

// The row table, built from the one transcription of the rows.
const SRenderParamDefault CRenderParamBlock::s_adefault[kcRenderParamRow] = {
#define RTWK_ROW(i, Name, Kind, fHasDefault, x, y, z, Group, grf)                                            \
    {RPKIND_##Kind, fHasDefault != 0, {x, y, z}, RPGROUP_##Group, grf, #Name},
#include "ne/environ/data/renderparamrows.inc"
#undef RTWK_ROW
};

const char *const CRenderParamBlock::s_apszGroup[RPGROUP_Max] = {
    "Artistic", "Bloom",    "CloudBreaks", "Clouds",      "DoF",    "Drugs", "Exposure", "Lighting", "Other",
    "Radial",   "ScreenFX", "Sky",         "Tonemapping", "Volfog", "Water", "Wetness",  "Wind",
};
