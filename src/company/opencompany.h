#pragma once
// Open Company: makes the company picked in `yearselc` the open company of the
// working year. In order: its globals and the main window's caption; the company
// folder brought up to the current table layout (missing tables, widened and added
// columns, salary dates); its `company2` row; the first-open re-index of the year;
// the loan interest rates; the company form when fields the statements need are
// missing; the duplicate deductee-code check; the main menu with every pad.
//
// The portal sign-ins are held in the globals in their protected form; only the
// program that starts a portal program turns them back into clear text.
#include <functional>
#include <string>
#include <vector>

#include <QString>

#include "company/reindex.h"
#include "platform/ui/messagebox.h"

namespace tav::company {

enum class OpenOutcome {
    NoCompany,   // no code, or no company row of the year: "No Company Exists"
    Refused,     // a code that cannot name a folder
    Locked,      // another copy of the program holds the company
    Opened,
};

// What an opening did (for its callers and tests).
struct OpenReport {
    OpenOutcome outcome = OpenOutcome::NoCompany;
    bool readOnly = false;   // another running copy holds it: opened here to be looked at
    std::vector<std::string> upgradeFaults;   // upgrades of steps that failed (shown in one message)
    bool firstOpenRan = false;
    PassResult firstOpen;
    std::vector<std::string> requiredMessages;   // the required-field messages shown
    bool companyFormOpened = false;
    bool duplicates = false;
};

// Runs Open Company for `code` (the grid's current row) in `xyear`. `closePicker`
// is called once the company's globals are set.
OpenReport openCompany(const std::string& code, const ui::Ask& ask, const std::function<void()>& closePicker = {});

// Reads the open company's globals (name, TAN, sign-ins and the rest) again from its
// row of `xyear`, after the company form changed them while the company stayed open,
// and puts its caption back. False when the row is gone; `ask` hears what could not
// be read.
bool reloadOpenCompany(const ui::Ask& ask);

// The caption of the main window for an open company.
QString companyCaption(const std::string& cname, const std::string& code, const std::string& tan,
                       const std::string& year, const std::string& version);

// ---- the steps, for the sequence and its tests ----

// Brings the open company's folder up to the current layout (steps 5 to 13 of the
// opening). Returns the faults of the changes that could not be made.
// `progress` hears of each step before it runs: what it does, the steps done and
// their number.
using FolderProgress = std::function<void(const std::string& what, int done, int total)>;
std::vector<std::string> upgradeCompanyFolder(const FolderProgress& progress = {});
// Makes the `company2` row of the company-year when there is none; true when made.
bool ensureCompany2Row();
// The loan interest rates of the company-year into `int_hou`, `int_oth` and
// `int_veh`, each back at its default first; `int` made when missing, `vh_rate`
// added to an older `int`. Returns a fault text, empty when all went well.
std::string loadLoanRates();
// The required-field messages that the company-year's `company2` row calls for.
std::vector<std::string> requiredFieldMessages();

namespace opentext {
inline constexpr const char* Category = "Please modify company and its category for new changes";
inline constexpr const char* Gstn = "Please modify company for GSTN";
inline constexpr const char* Email =
    "It is now mandatory to enter \"EMAIL, Either Telephone No with STD Code or Mobile No\" ,Please modify company";
}  // namespace opentext

}  // namespace tav::company
