#pragma once

#include "extern/qvapp/Src/qvgraphicsconfig.h"

#include <string>

// The text form of the display record: one "name=value" line per stored key.
namespace qv {

const SQvSettingKey *PFindSettingKey(std::span<const SQvSettingKey> keys, const char *pszName);
void WriteSettingsTextOf(std::span<const SQvSettingKey> keys, const SQvGraphicsConfig &config,
                         std::string *pOut);
bool ParseSettingsTextOf(std::span<const SQvSettingKey> keys, SQvGraphicsConfig *pOut, const char *pszText,
                         std::string *pErrors);

} // namespace qv
