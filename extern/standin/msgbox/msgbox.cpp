#include "extern/standin/msgbox/msgbox.h"

#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvtext.h"

#include <deque>
#include <mutex>

namespace msgbox {
namespace {

constexpr uint32_t kmaskButtons = 0xF;
constexpr uint32_t kmaskDefButton = 0xF00;

// Guarded by lock.
struct SState
{
    std::mutex lock;
    std::deque<int> answers;
    std::vector<SRecord> records;
};

SState &State()
{
    static SState s_state;
    return s_state;
}

std::string Utf8(const std::u16string &text)
{
    return qv::WideToMultiByte(text.data(), int(text.size()), qv::kcpUtf8);
}

} // namespace

int DefaultAnswer(uint32_t type)
{
    static constexpr int kaaButton[][3] = {
        {kIdOk, kIdOk, kIdOk},      {kIdOk, kIdCancel, kIdCancel}, {kIdAbort, kIdRetry, kIdIgnore},
        {kIdYes, kIdNo, kIdCancel}, {kIdYes, kIdNo, kIdNo},        {kIdRetry, kIdCancel, kIdCancel},
    };
    const uint32_t buttons = type & kmaskButtons;
    if (buttons >= std::size(kaaButton))
        return kIdOk;
    const uint32_t def = type & kmaskDefButton;
    const int iButton = def == kDefButton2 ? 1 : def == kDefButton3 ? 2 : 0;
    return kaaButton[buttons][iButton];
}

int Show(void *pOwner, const char16_t *pwszText, const char16_t *pwszCaption, uint32_t type)
{
    SRecord record{pOwner, pwszText ? pwszText : u"", pwszCaption ? pwszCaption : u"", type, 0};
    {
        SState &state = State();
        std::lock_guard<std::mutex> guard(state.lock);
        if (!state.answers.empty()) {
            record.answer = state.answers.front();
            state.answers.pop_front();
        } else {
            record.answer = DefaultAnswer(type);
        }
        state.records.push_back(record);
    }
    if (qv::IQvLog *plog = qv::FServicesCreated() ? qv::GetLog() : nullptr)
        plog->Log("MessageBox", "\"%s\": %s (type 0x%x, answer %d)", Utf8(record.caption).c_str(),
                  Utf8(record.text).c_str(), type, record.answer);
    return record.answer;
}

void ScriptAnswers(const std::vector<int> &aAnswer)
{
    SState &state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.answers.assign(aAnswer.begin(), aAnswer.end());
}

std::vector<SRecord> Records()
{
    SState &state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.records;
}

void Reset()
{
    SState &state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.answers.clear();
    state.records.clear();
}

} // namespace msgbox
