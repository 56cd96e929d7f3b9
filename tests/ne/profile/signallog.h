#pragma once

#include "ne/script/signalargs.h"
#include "ne/script/signallistener.h"

#include <initializer_list>
#include <vector>

namespace qmtest {

// Records the firings of the signals it listens to.
class CSignalLog : public CSignalListener
{
public:
    struct SFiring
    {
        int32_t signal;
        int32_t count;
        int32_t n;
        int32_t n2;
    };

    explicit CSignalLog(std::initializer_list<int32_t> asignal)
    {
        for (int32_t signal : asignal)
            Subscribe(signal);
    }
    void OnSignal(int32_t signalNumber, CSignalArgs *pargs) override
    {
        m_afiring.push_back(
            {signalNumber, pargs->count, pargs->FArgIsSetBool(0) ? 1 : pargs->ArgInt(0), pargs->ArgInt(1)});
    }

    std::vector<SFiring> m_afiring;
};

} // namespace qmtest
