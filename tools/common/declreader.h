#pragma once

#include <string>
#include <string_view>
#include <vector>

// Reader of the declaration files that the table generators take: plain text,
// one declaration a line, tokens separated by blanks, "#" to the end of a line
// is a comment, and a token in double quotes may hold blanks ("\"" and "\\"
// escape). A token "key=value" names a field; the other tokens are positional.
struct SDeclLine
{
    int m_iLine = 0; // 1-based line number in its file
    std::vector<std::string> m_asToken;

    // The value of field "key=...", or null when the line has none.
    const std::string *PstrField(std::string_view key) const;
    // The positional tokens (those without "="), in order.
    std::vector<std::string> AsPositional() const;
};

struct SDeclFile
{
    std::string m_strPath;
    std::vector<SDeclLine> m_aline;
};

// Reads a declaration file. False with a message "path:line: what" in *pstrError
// when the file cannot be read or a quoted token is not closed.
bool FReadDeclFile(const std::string &strPath, SDeclFile *pfile, std::string *pstrError);
// Splits one line's text into tokens; false when a quote is not closed.
bool FSplitDeclTokens(std::string_view line, std::vector<std::string> *pas);
// Splits a token "key=value" at its first "="; false when there is none.
bool FSplitDeclField(std::string_view tok, std::string_view *pkey, std::string_view *pvalue);
