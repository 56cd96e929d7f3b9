#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The declarations of the built-in script symbols as the declaration files
// give them: per declaring class its run of records in record order. A value
// the files leave open stays empty (kind, type) or unset.

enum class SymKind
{
    Unknown,
    Method,   // a method with a native handler
    Declared, // a method that is only declared
    Property,
    Keyword,
};

struct SSymParamDecl
{
    std::string m_strName; // "_argN" where no name is given
    std::string m_strType;
    std::string m_strDefault; // the native's default, when given
};

struct SSymRecordDecl
{
    std::string m_strFile;
    int m_iLine = 0;
    std::string m_strName;
    std::string m_strClass;
    SymKind m_kind = SymKind::Unknown;
    std::string m_strType;  // script type name ("list:OID", "CStep", ...); empty when open
    std::string m_strRead;  // "member", "getter" or empty
    std::string m_strWrite; // "member", "setter", "both" or empty
    std::vector<std::string> m_astrFlag; // further SYMF_ flag names (Counted, Obsolete, ...) or bitN
    int32_t m_grfScope = -1; // -1 when open
    bool m_fSignature = false;
    int32_t m_cParamRequired = 0;
    std::vector<SSymParamDecl> m_aparam;
    std::string m_strLayout; // struct layout name of a Struct value
    // Bindings to our code.
    std::string m_strNative, m_strGet, m_strSet, m_strResolve, m_strMember;
    int32_t m_dThisGet = 0, m_dThisSet = 0;

    uint64_t Symf() const;      // the flag word of the record
    int32_t GrfScope() const;   // the scope, given or implied
    bool FHasSignature() const { return m_fSignature && !m_aparam.empty(); }
};

struct SSymClassDecl
{
    std::string m_strName;
    std::string m_strParent;
    int m_iLine = 0;
    std::string m_strFile;
    // The counts of the class tables (-1 when not given).
    int32_t m_cDeclares = -1, m_cLookup = -1, m_cMethod = -1, m_cDeclared = -1, m_cProperty = -1, m_cKeyword = -1;
    int32_t m_iFirst = 0; // index of its first record
    int32_t m_cRecord = 0;
};

struct SSymDecls
{
    std::vector<SSymClassDecl> m_aclass; // runs in record order
    std::vector<SSymRecordDecl> m_arec;
    std::vector<std::string> m_astrInclude; // headers the bindings need
};

// Reads the declaration files in order. False with messages in *pstrError on
// a line that cannot be read (an unknown field, a record before any class).
bool FReadSymDecls(const std::vector<std::string> &astrPath, SSymDecls *pdecls, std::string *pstrError);

// The flag value of a flag name of the files (Counted, Blackboard, bit27, ...);
// 0 when unknown.
uint64_t SymfFromFlagName(const std::string &str);
