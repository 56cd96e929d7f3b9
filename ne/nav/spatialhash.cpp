#include "ne/nav/spatialhash.h"

CSpatialHash g_spatialhashNav;

CSpatialHash::CSpatialHash() : m_apvBucket(new void *[s_cBucket]()) {}

CSpatialHash::~CSpatialHash()
{
    delete[] m_apvBucket;
}
