#pragma once
// Handing a written statement to the government's file validation utility, a Java
// program in the application folder. The utility is started directly through the
// configured Java runtime with an argument list; TDS_FVU.bat is still written with
// the same command line, because start-up takes its presence as the sign that the
// utility is installed and users run it again by hand.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/messagebox.h"

namespace tav::statements {

inline constexpr const char* kFvuJar = "TDS_FVU_STANDALONE.jar";
inline constexpr const char* kFvuBatch = "TDS_FVU.bat";

// The version of the utility that checks the statements of an assessment year, from
// the calendar (its last year's for an empty or unknown year).
std::string utilityVersion(std::string_view year);
// "File validation with FVU version 9.2 in progress"
std::string validationMessage(std::string_view year);

// The values the utility is given for one statement.
struct ValidationFiles {
    std::string statement;
    std::string error;           // the statement with .err for .txt
    std::string upload;          // the statement with .fvu for .txt
    std::string challanStatus;   // the day's CSI file; empty for none
    std::string version;         // the utility's version for the statement's year
};
ValidationFiles validationFiles(const std::string& statementPath, const std::string& challanStatus,
                                std::string_view year = {});

// The utility's arguments after the jar, in its order.
std::vector<std::string> utilityArguments(const ValidationFiles& f);

// The bytes of TDS_FVU.bat: one line with every value in double quotes (a percent
// sign doubled for the command interpreter), CR LF, and an empty line. Nothing when a
// value holds a double quote, a CR or an LF, which no quoting could carry.
std::optional<std::string> batchText(const ValidationFiles& f);

// The TDS_FVU.bat of the consolidated statement: the search path and class path of
// the utility and its start without arguments, each line followed by CR LF and an
// empty line. It imports nothing into the registry and moves no user folder.
std::string consolidatedBatchText();

// The day's challan-status file of a TAN: <application folder>/CSI/<TAN><DDMMYY>.csi.
std::string dayChallanStatusPath(const std::string& tan);

// The Java runtime that runs the utility: `java_runtime` of the [validation] group of
// the settings file, by default "javaw" on Windows and "java" elsewhere, looked up on
// PATH unless it is a path. Empty when it cannot be found.
std::string javaRuntimeSetting();
std::string findJavaRuntime();

enum class LaunchOutcome { Started, Refused, NoUtility, NoJava, NotStarted };

// Writes TDS_FVU.bat and starts the utility without waiting. Every refusal and every
// missing piece is told to `ask`; nothing is started then. Once the utility and Java
// are found, "File validation with FVU version ... in progress" is told before the start.
LaunchOutcome launchValidation(const std::string& statementPath, const std::string& challanStatus,
                               const ui::Ask& ask, std::string_view year = {});
// Writes `batch` as TDS_FVU.bat and starts the utility with `arguments` after the jar;
// `announce`, when given, is told once the utility and Java are found.
LaunchOutcome startUtility(const std::string& batch, const std::vector<std::string>& arguments, const ui::Ask& ask,
                           const std::string& announce = {});

}  // namespace tav::statements
