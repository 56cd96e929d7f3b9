#pragma once

#include <cstdint>

// Base of every object that listens for numbered engine signals. So far only its records:
// the subscription record that the signal hub's heap hands out, and the listener's own list
// of subscriptions. Main thread.
class CSignalListener
{
public:
    // One subscription: linked both into its listener's list and into its signal's list.
    struct SRef
    {
        int32_t signalNumber;
        CSignalListener *listener; // the owner
        SRef *nextInListener;
        SRef *prevInListener;
        SRef *nextInSignal;
        SRef *prevInSignal;
    };

    CSignalListener() = default;
    CSignalListener(const CSignalListener &) = delete;
    CSignalListener &operator=(const CSignalListener &) = delete;

    SRef *first = nullptr; // the listener's subscriptions, oldest first
    SRef *last = nullptr;
};

static_assert(sizeof(CSignalListener::SRef) == 48, "the hub's heap is sized for 48-byte records");
