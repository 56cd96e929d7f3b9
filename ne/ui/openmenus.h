#pragma once

class CBasic;

// The open-menu list: menus register while they are open. Entries are weak
// references, so a menu that dies while listed stops counting. Main thread
// only, no lock.

// Registers the menu once; null is ignored.
void AddOpenMenu(CBasic *pmenu);
// Nothing happens for a menu that is not listed.
void RemoveOpenMenu(CBasic *pmenu);
// The live menus in the list.
int COpenMenus();
// Copies up to cMax live menus, in the order they were added; answers how many it copied.
int GetOpenMenus(CBasic **apmenu, int cMax);
