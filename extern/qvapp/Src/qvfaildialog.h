#pragma once

#include <cstdint>
#include <string>

// The fail dialog service (service slot 20): tells the user about an unrecoverable error in a
// modal dialog and returns when it is closed. The game first leaves exclusive fullscreen. Called on
// one thread at a time.
namespace qv {

// Results of the fail dialog.
constexpr int32_t kFailDialogOk = 0;
constexpr int32_t kFailDialogCancel = 1;
constexpr int32_t kFailDialogDebug = 2;

class IQvFailDialog
{
public:
    virtual ~IQvFailDialog() = default;
    virtual int32_t ShowFailDialog(const std::string &message, void *pvExtra) = 0;
    virtual int32_t ShowFailMessage(const std::string &message) = 0;
    // The dialog shows the message and the details; extra and time are carried, not shown.
    virtual int32_t ShowFailDialogEx(const std::string &message, const std::string &details, void *pvExtra,
                                     int64_t localTime) = 0;
};

IQvFailDialog *NewFailDialog();

} // namespace qv
