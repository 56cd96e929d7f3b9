#include "ne/gfx/pipelinebuilder.h"

CPipelineBuilder g_pipelinebuilder;
