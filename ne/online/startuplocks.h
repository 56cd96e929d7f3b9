#pragma once

class CStaticLock;

// The two locks the online services take during start-up phase 2, built before main; null
// outside 0..1.
constexpr int kcStartupPhase2Lock = 2;
CStaticLock *PStartupPhase2Lock(int i);
