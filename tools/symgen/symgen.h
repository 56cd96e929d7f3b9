#pragma once

#include <cstdio>
#include <string>

struct SSymDecls;

// Writes the C++ tables of the declarations: the name texts, the records of
// g_aBuiltinSymbol in record order, the signatures of g_aBuiltinSignature and
// the runs of the declaring classes.
bool FWriteSymbolTables(const SSymDecls &decls, const std::string &strPath, std::string *pstrError);

// Prints the counts of the declarations and the checks of their invariants
// against the class tree read from strClassRows (the class rows of the CBasic
// tree). Returns the number of failed invariants (-1 when the rows cannot be read).
int CheckSymbolDecls(const SSymDecls &decls, const std::string &strClassRows, FILE *pf);
