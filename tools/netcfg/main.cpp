// netcfg: encrypts a configuration record (JSON) for the online configuration the way its server
// sends it: base64url text of RSA-OAEP blocks under the public half of a key file's key pair.

#include "tools/netcfg/netcfgencode.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

void PrintUsage(std::FILE *pfile)
{
    std::fputs("usage: netcfg --key KEYFILE [-o OUT] [IN]\n"
               "Encrypts the JSON text of IN (standard input when left out) under the public half of\n"
               "the key pair in KEYFILE and writes the base64url text of its RSA-OAEP blocks to OUT\n"
               "(standard output when left out).\n",
               pfile);
}

} // namespace

int main(int argc, char **argv)
{
    std::string strKey, strOut, strIn;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            PrintUsage(stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--key") == 0 && i + 1 < argc)
            strKey = argv[++i];
        else if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc)
            strOut = argv[++i];
        else if (argv[i][0] != '-' && strIn.empty())
            strIn = argv[i];
        else {
            PrintUsage(stderr);
            return 2;
        }
    }
    if (strKey.empty()) {
        PrintUsage(stderr);
        return 2;
    }
    std::stringstream ss;
    if (strIn.empty()) {
        ss << std::cin.rdbuf();
    } else {
        std::ifstream in(strIn, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "netcfg: cannot read \"%s\"\n", strIn.c_str());
            return 1;
        }
        ss << in.rdbuf();
    }
    SNetcfgPublicKey key;
    std::string strError, strText;
    if (!FReadNetcfgKeyFile(strKey, &key, &strError) || !FEncryptNetcfgText(key, ss.str(), &strText, &strError)) {
        std::fprintf(stderr, "netcfg: %s\n", strError.c_str());
        return 1;
    }
    if (strOut.empty()) {
        std::fwrite(strText.data(), 1, strText.size(), stdout);
        return 0;
    }
    std::ofstream out(strOut, std::ios::binary);
    out << strText;
    if (!out) {
        std::fprintf(stderr, "netcfg: cannot write \"%s\"\n", strOut.c_str());
        return 1;
    }
    return 0;
}
