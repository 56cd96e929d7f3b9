#include "tools/common/declreader.h"

#include <fstream>

bool FSplitDeclField(std::string_view tok, std::string_view *pkey, std::string_view *pvalue)
{
    size_t ich = tok.find('=');
    if (ich == std::string_view::npos || ich == 0)
        return false;
    *pkey = tok.substr(0, ich);
    *pvalue = tok.substr(ich + 1);
    return true;
}

const std::string *SDeclLine::PstrField(std::string_view key) const
{
    for (const std::string &tok : m_asToken)
    {
        std::string_view k, v;
        if (FSplitDeclField(tok, &k, &v) && k == key)
            return &tok;
    }
    return nullptr;
}

std::vector<std::string> SDeclLine::AsPositional() const
{
    std::vector<std::string> as;
    for (const std::string &tok : m_asToken)
    {
        std::string_view k, v;
        if (!FSplitDeclField(tok, &k, &v))
            as.push_back(tok);
    }
    return as;
}

bool FSplitDeclTokens(std::string_view line, std::vector<std::string> *pas)
{
    pas->clear();
    size_t i = 0;
    while (i < line.size())
    {
        char ch = line[i];
        if (ch == ' ' || ch == '\t' || ch == '\r')
        {
            ++i;
            continue;
        }
        if (ch == '#')
            break;
        std::string tok;
        bool fQuoted = false;
        // A token runs to the next blank outside quotes; quotes may open
        // anywhere in it (key="a b").
        while (i < line.size())
        {
            ch = line[i];
            if (fQuoted)
            {
                if (ch == '\\' && i + 1 < line.size())
                {
                    tok += line[i + 1];
                    i += 2;
                    continue;
                }
                if (ch == '"')
                    fQuoted = false;
                else
                    tok += ch;
                ++i;
                continue;
            }
            if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '#')
                break;
            if (ch == '"')
                fQuoted = true;
            else
                tok += ch;
            ++i;
        }
        if (fQuoted)
            return false;
        pas->push_back(std::move(tok));
    }
    return true;
}

bool FReadDeclFile(const std::string &strPath, SDeclFile *pfile, std::string *pstrError)
{
    std::ifstream in(strPath);
    if (!in)
    {
        *pstrError = strPath + ": cannot be read";
        return false;
    }
    pfile->m_strPath = strPath;
    pfile->m_aline.clear();
    std::string strLine;
    int iLine = 0;
    while (std::getline(in, strLine))
    {
        ++iLine;
        SDeclLine line;
        line.m_iLine = iLine;
        if (!FSplitDeclTokens(strLine, &line.m_asToken))
        {
            *pstrError = strPath + ":" + std::to_string(iLine) + ": a quoted token is not closed";
            return false;
        }
        if (!line.m_asToken.empty())
            pfile->m_aline.push_back(std::move(line));
    }
    return true;
}
