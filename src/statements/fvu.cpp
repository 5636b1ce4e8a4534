/*
 * Starts the external Java utility that validates a written statement. launchValidation derives
 * the other paths from the statement's path and builds two forms of the same call, the text of a
 * batch file and a list of arguments. startUtility writes the batch, looks for the jar and a Java
 * runtime, and starts the process from the list, not through the batch. Failures are told to the
 * user as they occur, and those that end the launch are also returned as an outcome.
 */
#include "statements/fvu.h"

#include <QSettings>
#include <QStandardPaths>
#include <QString>

#include <fstream>

#include "company/menuprocs.h"
#include "company/tablekit.h"
#include "platform/launch/launch.h"
#include "platform/paths/paths.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/text.h"
#include "schema/calendar.h"
#include "shell/support.h"

namespace tav::statements {

namespace {

namespace kit = company::kit;

// Paths are the system's (UTF-8); the message goes on as Windows-1252.
void tell(const ui::Ask& ask, const std::string& text) {
    ask(ui::toCp1252(QString::fromStdString(text)), ui::style::Ok + ui::style::Exclamation);
}

// Replaces a ".txt" ending and otherwise appends: "x/q1.txt" gives "x/q1.err", "x/q1.dat" gives
// "x/q1.dat.err". The dot must lie behind the last separator, or the folder in "a.b/form" would be
// cut.
std::string withEnding(const std::string& path, const char* ending) {
    const size_t dot = path.rfind('.');
    const size_t sep = path.find_last_of("/\\");
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep) &&
        kit::sameText(path.substr(dot), ".txt"))
        return path.substr(0, dot) + ending;
    return path + ending;
}

// quotedForBatch has no escape for these characters: a double quote would end the argument early
// and a line break would end the command.
bool quotable(const std::string& v) { return v.find_first_of("\"\r\n") == std::string::npos; }

// A percent sign is doubled because a batch file reads a single one as the start of a variable, so
// 50% becomes "50%%". The leading space parts the argument from the one before.
std::string quotedForBatch(const std::string& v) {
    std::string out = " \"";
    for (char c : v) {
        out += c;
        if (c == '%') out += '%';
    }
    return out + '"';
}

bool isPath(const std::string& s) { return s.find_first_of("/\\") != std::string::npos; }

}  // namespace

// A year the calendar does not hold gets the utility version of its last entry.
std::string utilityVersion(std::string_view year) {
    const calendar::Year* y = calendar::find(year);
    return (y ? *y : calendar::last()).validationUtility;
}

std::string validationMessage(std::string_view year) {
    return "File validation with FVU version " + utilityVersion(year) + " in progress";
}

ValidationFiles validationFiles(const std::string& statementPath, const std::string& challanStatus,
                                std::string_view year) {
    return {statementPath, withEnding(statementPath, ".err"), withEnding(statementPath, ".fvu"), challanStatus,
            utilityVersion(year)};
}

// The arguments go by position, so an empty challan status path must stay in the list. In the
// batch it appears as an empty pair of quotes.
std::vector<std::string> utilityArguments(const ValidationFiles& f) {
    return {f.statement, f.error, f.upload, "0", f.version, "1", f.challanStatus, ""};
}

// Gives no text when one of the four paths cannot be quoted. The remaining arguments are the
// calendar's version and constants, so they are not tested.
std::optional<std::string> batchText(const ValidationFiles& f) {
    for (const std::string* v : {&f.statement, &f.error, &f.upload, &f.challanStatus})
        if (!quotable(*v)) return std::nullopt;
    std::string line = std::string("start javaw -jar ") + kFvuJar;
    for (const std::string& a : utilityArguments(f)) line += quotedForBatch(a);
    return line + "\r\n\r\n";
}

// in the spelling the folder and file have on disk, where they exist
std::string dayChallanStatusPath(const std::string& tan) { return paths::resolve(company::csiFilePath(tan)); }

std::string consolidatedBatchText() {
    std::string out;
    for (const char* line : {"set path=c:\\Program Files\\Java\\jre1.6.0_02\\bin",
                             "set CLASSPATH=%CLASSPATH%;.;./TDS_FVU_STANDALONE.jar",
                             "start javaw -jar TDS_FVU_STANDALONE.jar"})
        out += std::string(line) + "\r\n\r\n";
    return out;
}

// The default on Windows is javaw, which opens no console window. A java_runtime entry that is not
// blank replaces the default.
std::string javaRuntimeSetting() {
#ifdef _WIN32
    std::string value = "javaw";
#else
    std::string value = "java";
#endif
    if (const auto file = paths::findExisting(paths::join({kit::appFolder(), shell::kSettingsFileName}))) {
        QSettings s(QString::fromStdString(*file), QSettings::IniFormat);
        const QString v = s.value(QStringLiteral("validation/java_runtime")).toString().trimmed();
        if (!v.isEmpty()) value = v.toStdString();
    }
    return value;
}

// A setting with a slash or backslash is taken as a file that must exist; a bare name such as
// "java" is searched on the PATH. An empty result means not found.
std::string findJavaRuntime() {
    const std::string setting = javaRuntimeSetting();
    if (isPath(setting)) return paths::findExisting(setting).value_or(std::string());
    return QStandardPaths::findExecutable(QString::fromStdString(setting)).toStdString();
}

LaunchOutcome launchValidation(const std::string& statementPath, const std::string& challanStatus,
                               const ui::Ask& ask, std::string_view year) {
    const ValidationFiles files = validationFiles(statementPath, challanStatus, year);
    const std::optional<std::string> batch = batchText(files);
    // Ends here before the batch file is touched or a process started.
    if (!batch) {
        tell(ask, "The validation utility cannot be started: a file path holds a double quote or a line break.");
        return LaunchOutcome::Refused;
    }
    std::vector<std::string> args;
    for (std::string& a : utilityArguments(files)) args.push_back(std::move(a));
    return startUtility(*batch, args, ask, validationMessage(year));
}

LaunchOutcome startUtility(const std::string& batch, const std::vector<std::string>& arguments, const ui::Ask& ask,
                           const std::string& announce) {
    const std::string folder = kit::appFolder();
    // The batch is written before the jar and Java are looked for, so it is there even when they
    // are missing. A failed write is told, but the launch goes on because it does not depend on
    // this file.
    const std::string batchPath = paths::resolve(paths::join({folder, kFvuBatch}));
    {
        std::ofstream out(batchPath, std::ios::binary | std::ios::trunc);
        out << batch;
        // Closed before the test, so that an error while flushing the last bytes shows in the
        // stream's state.
        out.close();
        if (!out) tell(ask, std::string(kFvuBatch) + " could not be written in " + folder + ".");
    }
    const std::optional<std::string> jar = paths::findExisting(paths::join({folder, kFvuJar}));
    if (!jar) {
        tell(ask, std::string("The validation utility ") + kFvuJar + " was not found. It is expected in the folder " +
                      folder + ".");
        return LaunchOutcome::NoUtility;
    }
    const std::string java = findJavaRuntime();
    if (java.empty()) {
        tell(ask, "The Java runtime that runs the validation utility was not found: \"" + javaRuntimeSetting() +
                      "\" is expected on the system's PATH, or name it as java_runtime in the [validation] group of " +
                      shell::kSettingsFileName + " in " + folder + ".");
        return LaunchOutcome::NoJava;
    }
    // the validation is said to be in progress only once its pieces are there
    if (!announce.empty()) ask(announce, ui::style::Ok + ui::style::Information);
    // These arguments are handed over as a list, without the quotes and doubled percent signs of
    // the batch text. The process is started with the program folder as its folder.
    std::vector<std::string> args = {"-jar", *jar};
    args.insert(args.end(), arguments.begin(), arguments.end());
    if (!launch::launcher().start(java, args, folder)) {
        tell(ask, "The validation utility could not be started with " + java + ".");
        return LaunchOutcome::NotStarted;
    }
    return LaunchOutcome::Started;
}

}  // namespace tav::statements
