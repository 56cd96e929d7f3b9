#pragma once

#include <cstdint>

// The system's HID stack as the pad library uses it: the list of present HID interfaces,
// opening one by path, its attributes and capabilities, feature reports, and overlapped
// reads and writes with a time-out. The platform installs one (null: no HID devices, so the
// library finds no pads). Every call may come from any of the library's threads at once.

using PadHidHandle = int64_t; // 0 = none; a closed handle makes every call fail

constexpr int kPadHidWaitForever = -1;

struct PadHidAttributes
{
    uint16_t vendorId;
    uint16_t productId;
    uint16_t versionNumber; // four binary-coded decimal digits
};

struct PadHidCaps
{
    uint16_t inputReportLength;
    uint16_t outputReportLength;
    uint16_t featureReportLength;
};

struct PadHidValueCap
{
    uint16_t usagePage;
    uint16_t usage;
    uint16_t reportCount;
    uint8_t reportId;
};

class IPadHid
{
public:
    virtual ~IPadHid() = default;

    // The present interfaces are taken as one snapshot per pass; index runs from 0 until a
    // call answers false. The path is written with its terminator into at most cchPath chars.
    virtual void *BeginEnumeration() = 0;
    virtual bool EnumeratePath(void *pList, uint32_t index, char *pszPath, uint32_t cchPath) = 0;
    // The container id of the interface's device node: up to cbText bytes of text including
    // its terminator; answers the byte count written, 0 when there is none.
    virtual uint32_t ContainerId(void *pList, uint32_t index, char16_t *pText, uint32_t cbText) = 0;
    virtual void EndEnumeration(void *pList) = 0;

    virtual PadHidHandle Open(const char *pszPath) = 0; // 0 on failure
    virtual void Close(PadHidHandle h) = 0;
    virtual bool GetAttributes(PadHidHandle h, PadHidAttributes *pAttr) = 0;
    virtual bool GetCaps(PadHidHandle h, PadHidCaps *pCaps) = 0;
    // Feature value capabilities; answers how many were written (at most cMax).
    virtual int GetFeatureValueCaps(PadHidHandle h, PadHidValueCap *pCaps, int cMax) = 0;
    // pBuf[0] holds the report id on entry.
    virtual bool GetFeature(PadHidHandle h, uint8_t *pBuf, uint32_t cb) = 0;
    virtual bool SetFeature(PadHidHandle h, const uint8_t *pBuf, uint32_t cb) = 0;
    // Whole input reports queued since the last read, as many as fit; waits up to msTimeout
    // (kPadHidWaitForever: no limit) for the first. Answers the bytes read, -1 on failure,
    // time-out or cancel.
    virtual int Read(PadHidHandle h, uint8_t *pBuf, uint32_t cb, int msTimeout) = 0;
    virtual bool Write(PadHidHandle h, const uint8_t *pBuf, uint32_t cb, int msTimeout) = 0;
    // Ends a read or write waiting on the handle with failure.
    virtual void CancelIo(PadHidHandle h) = 0;
};

// Installed before PadLibStart; the library keeps the pointer until it is replaced.
void PadHidInstall(IPadHid *pHid);
