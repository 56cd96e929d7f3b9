#include "extern/qvapp/Src/qvsysteminfo.h"

namespace qv {
namespace {

class QvSystemInformationImpl final : public IQvSystemInformation
{
public:
    void SetString(int entry, const char *pszText) override
    {
        if (entry >= 0 && entry < kcSysInfoEntry)
            m_aText[entry] = pszText ? pszText : "";
    }
    std::string GetString(int entry) override
    {
        return entry >= 0 && entry < kcSysInfoEntry ? m_aText[entry] : std::string();
    }

private:
    std::string m_aText[kcSysInfoEntry];
};

} // namespace

IQvSystemInformation *NewSystemInformation()
{
    return new QvSystemInformationImpl;
}

} // namespace qv
