#include "extern/qvapp/Src/qvvoice.h"

namespace qv {
namespace {

// No voice streams exist until the co-op session opens them.
class QvVoiceImpl final : public IQvVoice
{
public:
    void Update() override {}
};

} // namespace

IQvVoice *NewVoice()
{
    return new QvVoiceImpl;
}

} // namespace qv
