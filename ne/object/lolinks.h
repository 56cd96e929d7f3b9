#pragma once

class CLo;

// An intrusive list of world objects; which links it uses is the list's.
struct SLoList
{
    CLo *m_ploFirst = nullptr;
    CLo *m_ploLast = nullptr;
};

// Links of one list kind inside an object.
struct SLoLink
{
    CLo *m_ploNext = nullptr;
    CLo *m_ploPrev = nullptr;
};
