#pragma once
// Start-up `main`: prepares the main window and the global state, brings the
// application folder's tables up to date, shows the about box and the news strip,
// installs the main menu, runs the yearly roll-over when it is due, patches the
// company table, makes the working copy of the rate table, opens the support
// toolbar and the sign-in (or, without users, user maintenance), and sets the hot
// keys. The windows of other parts of the program are reached through openers
// ("about", "newfeature", "upgrade", "supportbar", "user", "userm"); an opener
// nobody registered is skipped.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/field.h"
#include "platform/dbf/value.h"

class QMainWindow;

namespace tav::shell {

// What start-up needs from the rest of the shell and the schema. Tests put their own
// functions here; the program uses standardStartupHooks().
struct StartupHooks {
    std::function<void()> prepareAppFolder;   // missing application tables and templates
    std::function<void()> prepareUsers;       // USERS made or brought up to date
    std::function<int()> userCount;           // rows of USERS
    // The schema's definition of a column of the application table `company`.
    std::function<std::optional<dbf::FieldDef>(std::string_view name)> companyColumn;
    // Told the name of every step as it begins (tests).
    std::function<void(std::string_view step)> onStep;
};
StartupHooks standardStartupHooks();

struct StartupReport {
    std::vector<std::string> steps;   // the steps run, in order
    bool rolloverDue = false;
    int companyFieldsBefore = -1;     // -1: no company table
    int companyFieldsAfter = -1;
    bool rateCopyMade = false;
    std::vector<std::string> setupsStarted;
    bool stoppedByQuit = false;       // the program was told to quit during start-up
};

// Runs the start-up on the main window and returns when the event loop may begin.
StartupReport runStartup(QMainWindow* window, const StartupHooks& hooks);

// ---- the steps' rules, for the steps and their tests ----

// The calendar's last year ("2026-27") for a day after 31 May of its financial year
// (31/05/2025), the year before ("2025-26") for that day and earlier.
std::string defaultYear(const dbf::Date& today);

// `ver`: the `version` field of the one row of the `version` table of `appDir`, as
// text of five characters with two decimals. A missing table, row or field gives
// kUnknownVersion.
inline constexpr const char* kUnknownVersion = " 0.00";
std::string readVersion(const std::string& appDir);
// A number as text of five characters with two decimals (fewer decimals when the
// whole part needs the room, asterisks when even that does not fit).
std::string versionText(const Decimal& version);

// The setup programs to start: none when TDS_FVU.BAT is in `appDir` (whatever its
// case) or when this platform cannot run them; otherwise the Java runtime setup and
// then the validation utility's setup, as paths in `appDir`.
std::vector<std::string> setupProgramsToStart(const std::string& appDir, bool platformRunsExe);

// Packs the `company` table at `path` and tells whether the roll-over is due: the
// table has rows and none of the year "2028-29", or a company of "2025-26" has no row
// of "2028-29" (a roll-over cut short). A missing table is never due.
bool packCompanyAndTestRollover(const std::string& path);

// Adds the columns an older `company` table lacks, by its field count (52: itpassword
// and p24; 53: itpassword), and widens protected columns narrower than the schema's
// width. Returns the field count afterwards (-1 when there is no table).
int patchCompanyColumns(const std::string& path,
                        const std::function<std::optional<dbf::FieldDef>(std::string_view)>& schemaColumn);

// Protects the portal sign-ins (`password`, `itpassword`) that rows of the `company`
// table at `path` still hold in clear, deleted rows included, so that no clear value
// stays in the file. A column too narrow for the protected form is left as it is
// (the column upgrade widens it). Returns how many values were protected; throws
// secrets::SecretError when the key cannot be made or read.
int protectCompanySignIns(const std::string& path);

// Copies `trate` to `TTRATE` in `appDir` when TTRATE is missing. True when it copied.
bool makeRateCopy(const std::string& appDir);

// Ctrl+A (the standard menu bar in place of the main menu) and Ctrl+Q (quit at once).
void installHotKeys(QMainWindow* window);
// The start-up's first step on the main window: caption, icon, the character screen,
// no close button (only quitting ends the program), maximised.
void setUpMainWindow(QMainWindow* window, const std::string& appDir);

// Ends the program at once: the event loop is told to finish and start-up stops
// before its next step.
void quitProgram(int code = 0);
bool quitRequested();
void clearQuitRequest();   // tests

}  // namespace tav::shell
