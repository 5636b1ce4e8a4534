#pragma once
// Paths of the application's data: the application folder, the program's backslash
// paths turned native, lookups that ignore the case of every part of a path (the
// data may come from a system whose names are not case-sensitive), and the checks
// a code must pass before it becomes part of a path.
#include <initializer_list>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tav::paths {

// The application folder: where company folders, `zarel`, `sample` and the shipped
// tables live. Unless set, it is the current folder at the first call of appDir().
// Setting an empty string goes back to that default.
void setAppDir(const std::string& dir);
const std::string& appDir();

// "ABC12\zarel\FORM2D\E0001\tds.dbf" -> "ABC12/zarel/FORM2D/E0001/tds.dbf" (native
// separators). Relative paths stay relative, a trailing separator stays, runs of
// separators become one; nothing else is changed.
std::string native(std::string_view specPath);

// The existing file or folder named by `path` whatever the case of each of its parts:
// the exact spelling when it exists (one stat), otherwise each part is matched, the
// exact name first and then without regard to ASCII case; a part with more parts
// after it must be a folder. Nothing when no such file or folder exists.
std::optional<std::string> findExisting(const std::string& path);

// The path to use for `path`: the existing one when findExisting finds it; otherwise
// the longest existing leading folder in its found spelling followed by the rest as
// given, so a new file lands in the folder that exists and keeps the caller's
// spelling for what is new.
std::string resolve(const std::string& path);

// Joins parts with the native separator, without doubling one where a part already
// ends (or the next begins) with a separator; empty parts are skipped. Parts are
// native paths (use native() for the program's backslash paths).
std::string join(std::initializer_list<std::string_view> parts);

// A company or employee code that may become a path part: ASCII letters and digits
// only, at least one.
bool isSafeCode(std::string_view code);

// The path part for a section code: the code with its trailing blanks trimmed, when
// it equals (ignoring case) one of the shipped section codes, themselves trimmed.
// Returns the code in the shipped list's spelling. Nothing for any other code.
std::optional<std::string> sectionPathPart(std::string_view section,
                                           const std::vector<std::string>& shippedSections);

// `The company code "AB/../X" is not valid: only letters and digits are allowed.`
// for what = "company code". Control characters in the code are shown as '?'.
std::string refusedCodeMessage(std::string_view what, std::string_view code);
// `The section "19Z" is not one of the known sections.`
std::string refusedSectionMessage(std::string_view section);

// Makes a folder and its missing parents; folders that exist in another case are
// used as they are. An existing folder is no error. False when it cannot be made
// (or a file stands in its place).
bool makeDirs(const std::string& dir);

// Copies one file. `from` is found whatever its case; an existing `to` is found the
// same way and replaced only when `overwrite` is set. The target's folder must
// exist. False when nothing was copied (missing source, existing target without
// overwrite, or an error).
bool copyFile(const std::string& from, const std::string& to, bool overwrite);

// Told of every file this layer writes, so that whoever caches file contents (the
// table engine) never serves the old contents of a replaced file.
using WriteListener = std::function<void(const std::string& path)>;
void setWriteListener(WriteListener listener);

}  // namespace tav::paths
