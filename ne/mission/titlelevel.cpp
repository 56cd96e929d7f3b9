#include "ne/mission/titlelevel.h"

#include "ne/boot/staticstr.h"
#include "ne/core/identity.h"

void PickStringForCurrentLanguage(CStr *pstrOut)
{
    const int language = g_gametextlanguage.m_languageText;
    for (const SSoundPackageEntry &entry : g_asoundpackage) {
        if (entry.language == language) {
            *pstrOut = entry.strPackage;
            return;
        }
    }
    *pstrOut = g_strSoundPackageDefault;
}
