#pragma once

#include "extern/qvapp/Src/qvsavefiles.h"
#include "extern/qvapp/Src/qvsaveimpl.h"
#include "tests/support/temphome.h"

#include <string>

namespace qmtest {

// The platform's save service over a fresh folder of its own: active, and writing real files.
struct STestSaveService
{
    STestSaveService() : save(qv::PSystemSaveFiles()) { save.InitIn(MakeTempDir("saves"), nullptr); }

    qv::QvSaveImpl save;
};

} // namespace qmtest
