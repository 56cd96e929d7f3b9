#include "ne/boot/staticstr.h"

namespace {

constexpr SStrLitT kstrlitActionSetInGame{"Set_InGame"};
constexpr SStrLitT kstrlitActionSetMenus{"Set_Menus"};

} // namespace

CStr g_strActionSetInGame{kstrlitActionSetInGame};
CStr g_strActionSetMenus{kstrlitActionSetMenus};
