#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Stand-in for the system's modal message boxes on a headless host: each box is written to the
// log (channel "MessageBox"), recorded, and answered at once with its default button, or with
// the next answer a test scripted. Any thread may show a box; one lock guards the record.
namespace msgbox {

// Button sets (low 4 bits of the type).
constexpr uint32_t kOk = 0x0;
constexpr uint32_t kOkCancel = 0x1;
constexpr uint32_t kAbortRetryIgnore = 0x2;
constexpr uint32_t kYesNoCancel = 0x3;
constexpr uint32_t kYesNo = 0x4;
constexpr uint32_t kRetryCancel = 0x5;
// Icons.
constexpr uint32_t kIconError = 0x10;
constexpr uint32_t kIconQuestion = 0x20;
constexpr uint32_t kIconWarning = 0x30;
constexpr uint32_t kIconInformation = 0x40;
// Default button: the first unless one of these is given.
constexpr uint32_t kDefButton2 = 0x100;
constexpr uint32_t kDefButton3 = 0x200;

// Answers.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdAbort = 3;
constexpr int kIdRetry = 4;
constexpr int kIdIgnore = 5;
constexpr int kIdYes = 6;
constexpr int kIdNo = 7;

struct SRecord
{
    void *pOwner;
    std::u16string text;
    std::u16string caption;
    uint32_t type;
    int answer;
};

// Shows a box and returns the button that closed it.
int Show(void *pOwner, const char16_t *pwszText, const char16_t *pwszCaption, uint32_t type);

// The button a box of this type answers with when nobody scripted one.
int DefaultAnswer(uint32_t type);

// Test seam: the next boxes take these answers in order (then the default again).
void ScriptAnswers(const std::vector<int> &aAnswer);
std::vector<SRecord> Records();
// Forgets the record and any answers still scripted.
void Reset();

} // namespace msgbox
