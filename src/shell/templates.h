#pragma once
// Copying the empty template tables into a company's folders, and building the
// company's employee data folder `zarel`.
//
// Every path is joined from the application folder (`xwdir`), a code and fixed
// names. The codes that name folders (`xccode`, the employee code, `xform`) must be
// letters and digits, and a file argument must be a plain file name: anything else
// is refused with a message and nothing is copied. A table (`.dbf`, or a name
// without extension) is copied with its memo and tag files; the index tags of a
// table travel with it, so a `.cdx` name copies nothing. A copier returns true when
// it copied (or, for `.cdx`, had nothing to copy); a missing template is reported.
#include <array>
#include <string>
#include <string_view>

namespace tav::shell {

// Application folder -> <vccode>\<file> (vccode: the company being created); replaces.
bool fcopy(const std::string& file, const std::string& vccode);
// Application folder -> <xccode>\<file>; replaces.
bool ifcopy(const std::string& file);
// sample\<file> -> <xccode>\zarel\<file>, only when the target is missing.
bool iifcopy(const std::string& file);
// sample\<file> -> <xccode>\zarel\<xform>\<vcode>\<file>; replaces, then builds the
// tag `year` on `year`.
bool efcopy(const std::string& file, const std::string& vcode);
// As efcopy, without the tag.
bool eifcopy(const std::string& file, const std::string& vcode);
// <xccode>\zarel\<file> -> <xccode>\zarel\<xform>\<xcode>\<file>; replaces.
bool xfcopy(const std::string& file);
// Application folder -> <xccode>\zarel\<file>; replaces.
bool xifcopy(const std::string& file);
// Application folder -> RETURN\24\, RETURN\26\, RETURN\27\ below it; replace.
bool fcopy24(const std::string& file);
bool fcopy26(const std::string& file);
bool fcopy27(const std::string& file);

// Builds <xccode>\zarel\: makes the folder and its `form2d` unless it already holds
// `empmast`, copies every template table of sample\ that it lacks (import files lying
// in sample\ are not templates and stay there), and builds the tags of `empmast`
// (code, year, name, yearcode) and `assessee` (code, and name over the full name).
bool setidir();

// True when the first folder below the root of `folder` (the current folder when
// none is given) is named zarel, in any case.
bool chkdir();
bool chkdir(const std::string& folder);

// Lets filters of index tags and conditions name the globals (xyear, xccode, ...).
void installVariables();

// The employee-folder templates in the order a new employee receives them: efcopy
// for the first 24, eifcopy for `nsc`.
inline constexpr std::array<std::string_view, 24> employeeTemplatesWithYearTag{
    "tds",      "mperks",   "salary",  "msalary", "sal_leav", "basic",    "housepro", "o_all",
    "othersou", "dividend", "interest", "winnings", "other",    "rentals",  "ded_us80", "setoff",
    "rebate",   "lic",      "exempted", "assesse2", "NEWF",     "rel_89",   "ndeposit", "tds16a"};
inline constexpr std::array<std::string_view, 1> employeeTemplatesWithoutTag{"nsc"};

}  // namespace tav::shell
