// Generates the built-in script symbol tables from their declaration files,
// or checks the declarations.

#include "tools/symgen/symdecl.h"
#include "tools/symgen/symgen.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

void PrintUsage(FILE *pf)
{
    std::fprintf(pf, "usage: symgen -o TABLES.cpp DECL...\n"
                     "       symgen --check --classes CLASSROWS DECL...\n"
                     "Reads the declaration files DECL in record order (see tools/symgen/README.md).\n"
                     "-o writes the C++ tables of the records, signatures and class runs.\n"
                     "--check prints the counts of records, names, lookup lists, kinds, flags, scopes,\n"
                     "types and signatures beside the whole table's, and the nine invariants, using the\n"
                     "class rows of the CBasic tree (ne/reflect/data/classes_basic.inc). Exits 1 on an\n"
                     "unreadable declaration or a failed invariant.\n");
}

} // namespace

int main(int argc, char **argv)
{
    std::string strOut, strClassRows;
    bool fCheck = false;
    std::vector<std::string> astrDecl;
    for (int i = 1; i < argc; ++i)
    {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h"))
        {
            PrintUsage(stdout);
            return 0;
        }
        if (!std::strcmp(argv[i], "-o") && i + 1 < argc)
            strOut = argv[++i];
        else if (!std::strcmp(argv[i], "--classes") && i + 1 < argc)
            strClassRows = argv[++i];
        else if (!std::strcmp(argv[i], "--check"))
            fCheck = true;
        else if (argv[i][0] == '-')
        {
            PrintUsage(stderr);
            return 2;
        }
        else
            astrDecl.push_back(argv[i]);
    }
    if (astrDecl.empty() || (fCheck ? strClassRows.empty() : strOut.empty()))
    {
        PrintUsage(stderr);
        return 2;
    }
    SSymDecls decls;
    std::string strError;
    if (!FReadSymDecls(astrDecl, &decls, &strError))
    {
        std::fprintf(stderr, "%s", strError.c_str());
        return 1;
    }
    if (fCheck)
        return CheckSymbolDecls(decls, strClassRows, stdout) == 0 ? 0 : 1;
    if (!FWriteSymbolTables(decls, strOut, &strError))
    {
        std::fprintf(stderr, "%s\n", strError.c_str());
        return 1;
    }
    return 0;
}
