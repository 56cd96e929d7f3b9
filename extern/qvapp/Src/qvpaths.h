#pragma once

#include <string>

// The per-user folders the program writes under, and the product's identity in them.
// Pure functions of the environment; safe on any thread.
namespace qv {

// The product's name and its folder below the user's documents folder.
constexpr char kszProductName[] = "Quillmarch";
constexpr char kszProductFolderName[] = "Quillmarch EMBERFOLD";

// The three per-user roots: with $QUILLMARCH_HOME set, its sub-folders "documents", "data"
// and "config"; otherwise the XDG folders (documents, data home, config home).
enum class UserRootk
{
    Documents,
    Data,
    Config,
};

// The root without a trailing separator; empty when no home folder can be found.
std::string UserRoot(UserRootk rootk);

// The product's folder under the documents root, ending in "/", created when missing;
// empty when it cannot be found or made.
std::string ProductDocumentsFolder();
// The same folder without making it; empty only when there is no documents root.
std::string ProductDocumentsFolderPath();

// The name of the user running the program; empty when it cannot be read.
std::string CurrentUserName();

// A copy of the path with every occurrence of the user name (ASCII case ignored) replaced
// by "<username>"; unchanged when the name is empty.
std::u16string ReplaceUserNameInPath(const std::u16string &path, const std::u16string &userName);
std::u16string ReplaceUserNameInPath(const std::u16string &path);
// The same for a UTF-8 path, as log lines show paths.
std::string MaskedPath(const std::string &path);

// Creates the folder and its parents; true when it exists afterwards.
bool FEnsureFolder(const std::string &path);

} // namespace qv
