#pragma once

#include <cstdint>
#include <string>

// The fail and assert dialogs (service slot 20). Both close from the keyboard, the mouse or a
// game pad: a 100 ms timer polls a few hot keys, the pad library's first pad and the input
// service's face buttons. Modal, on the calling thread (the game thread); one caller at a time.
namespace qv {

class IQvResourceLoader;

// Fail dialog results.
constexpr int32_t kFailDialogOk = 0;
constexpr int32_t kFailDialogCancel = 1;
constexpr int32_t kFailDialogDebug = 2;
// Assert dialog results; 0 when its close box closed it.
constexpr int32_t kAssertResultClosed = 0;
constexpr int32_t kAssertResultExit = 1;
constexpr int32_t kAssertResultBreak = 2;
constexpr int32_t kAssertResultIgnore = 3;
constexpr int32_t kAssertResultIgnoreAlways = 4;

// Dialog resources and the controls a caller or test reaches.
constexpr int32_t kidAssertDialog = 110;
constexpr int32_t kidFailDialog = 225;
constexpr int32_t kidAssertNeverAgain = 2080;
constexpr int32_t kidAssertExit = 2081;
constexpr int32_t kidAssertText = 2000;
constexpr int32_t kidFailDebug = 2073;
constexpr int32_t kidFailMinidump = 2074;
constexpr int32_t kidFailExtended = 2068;
constexpr int32_t kidFailDetails = 2069;
constexpr int32_t kidFailMessage = 2070;
constexpr int32_t kidFailCallstack = 2071;
constexpr int32_t kidDialogIcon = 2072;

class IQvFailDialog
{
public:
    virtual ~IQvFailDialog() = default;
    virtual int32_t ShowFailDialog(const std::string &message, void *pvExtra) = 0;
    virtual int32_t ShowFailMessage(const std::string &message) = 0;
    virtual int32_t ShowAssertDialog(const char *pszText) = 0;
    // The dialog shows the message and the details; extra and time are carried, not shown.
    virtual int32_t ShowFailDialogEx(const std::string &message, const std::string &details, void *pvExtra,
                                     int64_t localTime) = 0;
};

IQvFailDialog *NewFailDialog(IQvResourceLoader *ploader);

} // namespace qv
