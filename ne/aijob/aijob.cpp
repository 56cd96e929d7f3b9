#include "ne/aijob/aijob.h"

#include "ne/character/step.h"
#include "ne/object/limitunspawn.h"
#include "ne/reflect/classfactory.h"

// The base is never made by itself: its subclasses' factories build it.
extern const uint32_t g_cbCAiJob = sizeof(CAiJob);

CAiJob::~CAiJob()
{
    Deactivate();
}

void CAiJob::Activate()
{
    if (m_fListed)
        return;
    m_fListed = 1;
    CLimitUnspawnManager::AddJob(this);
}

void CAiJob::Deactivate()
{
    if (!m_fListed)
        return;
    m_fListed = 0;
    CLimitUnspawnManager::RemoveJob(this);
}
