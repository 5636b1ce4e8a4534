#pragma once
// Where the statement of a form and quarter and the validation utility's reports of
// it lie: the statement `<q><TAN7>.txt` in RETURN/<form> of the open company, the
// error report `<q><TAN7>err.html` and the statistics report `<q><TAN7>.html` beside
// it. The consolidated Form 26Q has its own name there, so that it never replaces
// the company's own Form 26Q of the quarter.
#include <optional>
#include <string>

namespace tav::statements {

// The returns the viewer offers, in the order of its list; `form` is 24, 26 or 27.
struct ViewerReturn {
    const char* label;
    int form;
    bool consolidated;
};
inline constexpr ViewerReturn kViewerReturns[] = {
    {"Rerurn 24q", 24, false},
    {"Rerurn 26q", 26, false},
    {"Rerurn 27q", 27, false},
    {"Rerurn 26q Consolidated", 26, true},
};

// The name of a statement file without its ending: "2A12345B", "C2A12345B".
std::string statementStem(int quarter, const std::string& tanNo, bool consolidated);

struct ViewerFiles {
    std::string input, error, report;   // the paths where the files belong
};
// The three files of the open company's statement (no check of the company code).
ViewerFiles viewerFiles(int form, bool consolidated, int quarter, const std::string& tanNo);

// `tan_no` of the open company's row of the open year, read afresh; empty when none.
std::string openCompanyTan();

// The file as it lies on disk (the letters' case not mattering); nothing when missing.
std::optional<std::string> existingFile(const std::string& path);

// The text of a statement for editing (Windows-1252, lines ended by CR LF), and back.
std::string readStatementText(const std::string& path);
// Writes `text` as the statement's bytes, replacing the file; false when it cannot.
bool writeStatementText(const std::string& path, const std::string& text);

}  // namespace tav::statements
