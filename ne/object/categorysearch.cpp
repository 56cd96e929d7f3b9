#include "ne/object/categorysearch.h"

void CategorySearch::Init()
{
    // The search has no cell table until a world is loaded; nothing to set up.
}

void CategorySearch::KickJob()
{
    // No cell table is loaded, so no search job is started.
}

void CategorySearch::FinishJob()
{
    // No search job was started this frame.
}

namespace {

int s_cPendingUser = 0;

} // namespace

void CategorySearch::AddPendingUser()
{
    ++s_cPendingUser;
}

void CategorySearch::RemovePendingUser()
{
    if (s_cPendingUser > 0)
        --s_cPendingUser;
}

int CategorySearch::CPendingUser()
{
    return s_cPendingUser;
}

int32_t CategorySearch::GetResultIndex()
{
    return -1;
}
