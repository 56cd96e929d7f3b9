#pragma once

#include <cstdint>

struct CSignalArgs;

// Base of every object that listens for numbered engine signals on the global hub. A
// subscription record is linked both into the listener's own list and into its signal's
// list; the hub dispatches a firing to the listeners of its number, oldest first. Main
// thread, no lock.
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
    // Drops every subscription, so a dying listener is never called.
    virtual ~CSignalListener();

    // The derived listener's handler; pargs is never null (an empty list for no arguments).
    virtual void OnSignal(int32_t signalNumber, CSignalArgs *pargs) = 0;

    // Once per number: a second subscription to the same number changes nothing. A number
    // outside the signal range is refused with a log line.
    void Subscribe(int32_t signalNumber);
    // Nothing happens without a subscription to that number.
    void Unsubscribe(int32_t signalNumber);
    void UnsubscribeAll();
    bool FIsSubscribed() const { return first != nullptr; }

    SRef *first = nullptr; // the listener's subscriptions, oldest first
    SRef *last = nullptr;
};

static_assert(sizeof(CSignalListener::SRef) == 48, "the hub's heap is sized for 48-byte records");
