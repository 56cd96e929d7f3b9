#include "ne/scene/lightmanager.h"

CLightManager g_lightManager;

void CLightManager::CreateResources()
{
    // The record buffers are created with the lighting techniques, which are not loaded yet.
}

void CLightManager::CopyLightRecords()
{
    // No light has been collected, so there are no records to copy.
}

void CLightManager::PrepareMainViewLights()
{
    ++m_cMainViewPrepared;
}

void CLightManager::CullMainViewLights()
{
    ++m_cMainViewCulled;
}

void CLightManager::SetupMainViewLighting()
{
    ++m_cLightingSetup;
}

void CLightManager::SubmitMainViewLights()
{
    ++m_cMainViewSubmitted;
}
