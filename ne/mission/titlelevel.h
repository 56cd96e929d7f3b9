#pragma once

class CStr;

// The package of the title world for the current text language: the entry of the language's
// package table, else the default package. Main thread.
void PickStringForCurrentLanguage(CStr *pstrOut);
