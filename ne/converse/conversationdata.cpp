#include "ne/converse/conversationdata.h"

#include "ne/reflect/classfactory.h"

#include <algorithm>
#include <vector>

namespace {

// Every loaded template, sorted by id as signed 64-bit values. Main thread; changed only by the
// load hooks.
std::vector<SConversationData *> s_apdataTemplate;

constexpr int kcTemplateReserve = 1024;

bool FIdLess(const SConversationData *pdata, uint64_t id)
{
    return int64_t(pdata->Id()) < int64_t(id);
}

std::vector<SConversationData *>::iterator ItTemplateLowerBound(uint64_t id)
{
    return std::lower_bound(s_apdataTemplate.begin(), s_apdataTemplate.end(), id, FIdLess);
}

} // namespace

QM_DEFINE_DATA_FACTORY(SConversationData, kcidConversationData)

void SConversationData::Activate(SLoadable *pload)
{
    auto *pdata = static_cast<SConversationData *>(pload);
    if (s_apdataTemplate.capacity() == 0)
        s_apdataTemplate.reserve(kcTemplateReserve);
    auto it = ItTemplateLowerBound(pdata->Id());
    if (it != s_apdataTemplate.end() && (*it)->Id() == pdata->Id())
        return;
    s_apdataTemplate.insert(it, pdata);
}

void SConversationData::Deactivate(SLoadable *pload)
{
    auto *pdata = static_cast<SConversationData *>(pload);
    auto it = ItTemplateLowerBound(pdata->Id());
    // Only this template's own entry: a template of the same id loaded first keeps its place.
    if (it != s_apdataTemplate.end() && *it == pdata)
        s_apdataTemplate.erase(it);
}

const SConversationData *PConversationTemplate(uint64_t id)
{
    auto it = ItTemplateLowerBound(id);
    if (it == s_apdataTemplate.end() || (*it)->Id() != id)
        return nullptr;
    return *it;
}

int CConversationTemplate()
{
    return int(s_apdataTemplate.size());
}
