#pragma once
// The main menu's procedures: the bars that do more than open one window. They set
// globals before a window opens, guard a window with what it needs first (a bank,
// an import file, the day's challan-status file), switch to the employee menu,
// start outside programs, or end the program with the backup offer; their messages
// and questions go through the ask the menu hands them. Windows of
// other parts of the program are opened through their openers by name; a bar whose
// window nobody registered stays greyed. None of them waits for an outside program.
#include <optional>
#include <string>
#include <vector>

#include "platform/dbf/value.h"
#include "platform/ui/messagebox.h"

namespace tav::company {

// The menu's openers of these procedures: newcompany, disclaimer, exit,
// employeemenu, salarysummary, salarydeposits, otherdeposits, runsfile,
// salaryimport, yearworkbook, otherimport, ereturn24q, ereturn26q, ereturn27q,
// portallogin, requestnote, demanddownload, demandshow and support.
void registerMenuProcedureOpeners();

// Company > New: the company form in mode 1.
void newCompany();

// Company > Disclaimer: disclaim.txt, read-only, in a window of its own that Esc
// removes.
void showDisclaimer(const ui::Ask& ask);

// Company > Exit: unless nobackup.txt is there, offers the backup ("ncback") with
// the date of the last one; then quits.
void exitWithBackupOffer(const ui::Ask& ask);
// The backup tells Exit here whether it wrote its archive: the day is recorded in
// `backdt` only after an archive was written.
void reportBackupResult(bool archiveWritten);
// `date` of `backdt` (empty when the table or its row is missing).
dbf::Date lastBackupDate();

// Transaction > Salaries > Payment - Detailed: the employee menu ("menu2") over the
// company's employee folder, then the employee picker ("empselc").
void employeeMenu(const ui::Ask& ask);
// Transaction > Salaries > Payment - Summary: the year's employee list refilled,
// then "empayment".
void salarySummary(const ui::Ask& ask);
// `otass` of the employee folder refilled with the year's `assessee` rows in name
// order, with its tags. False after a message when it could not be done.
bool refillEmployeeList(const std::string& zarel, const std::string& year, const ui::Ask& ask);

// Deposits: without a bank in the master a deductor other than the Central and
// State Government is sent to the bank master first. Salaries set `xsec` to 192.
void deposits(bool salaries, const ui::Ask& ask);

// Import guards: the import window when its file is in sample\, else the message
// and the workbook that makes the file.
void salaryImport(const ui::Ask& ask);
void otherImport(const ui::Ask& ask);
// The workbooks that write the import files, started without waiting.
void salaryWorkbook(const ui::Ask& ask);
void yearWorkbook(const ui::Ask& ask);
// The batch file of the year's non-salary workbook; empty for a year that has none.
std::string yearWorkbookFile(const std::string& year);

// Report > E Return: the paper-return question, then the day's challan-status file
// where the form and category need it, then the form's parameter window.
enum class EReturnForm { Form24Q, Form26Q, Form27Q };
void eReturn(EReturnForm form, const ui::Ask& ask);
bool csiFileRequired(EReturnForm form, int category);
// CSI\<TAN><DDMMYY>.csi of today below the application folder, as spelled.
std::string csiFilePath();
// The day's challan-status file of a TAN: <application folder>/CSI/<TAN><DDMMYY>.csi.
std::string csiFilePath(const std::string& tan);
// The message when the file is missing, naming the folder and the file looked for.
std::string missingCsiMessage();
// The file itself, found whatever its case; nothing when it is not there.
std::optional<std::string> findCsiFile();
// A CSI file the user downloaded, copied to the day's name in the CSI folder
// (replacing one there); refused when its name does not end in .csi. False, after
// telling why, when it is not there now.
bool adoptCsiFile(const std::string& chosen, const ui::Ask& ask);

// The message for an outside program (a path below the application folder) that is
// not there.
std::string missingProgramMessage(const std::string& name);
// "First create file through Excel", with the files the import reads and the folder.
std::string createFileFirstMessage(const std::vector<std::string>& files);

// The two portal programs of the application folder: login.exe (TRACES, and the
// NSDL site in mode 8) and main.exe (the income-tax e-filing site).
enum class PortalProgram { Login, Main };
// One start of a portal program: its mode and the values after the mode, each
// handed over as one argument. The slot `passwordAt` of `args` is left empty here:
// the stored password named by `secret` is turned into clear text only for the
// start, put there, and wiped again.
struct PortalCall {
    enum class Secret { None, Cpc, IncomeTax };
    PortalProgram program = PortalProgram::Login;
    int mode = 0;
    std::vector<std::string> args;
    Secret secret = Secret::None;
    int passwordAt = -1;
};
// Starts the program without waiting; true when it started. A program missing
// from the application folder, one that cannot be started and a password that
// cannot be read here are told through `ask`; whether the program then signs in is
// its own affair.
bool portalCall(const PortalCall& call, const ui::Ask& ask);
// login.exe with the folder (twice), the CPC user id, the password and the TAN, then
// `more`: modes 1 to 5 and 7.
PortalCall signInCall(int mode, const std::string& folder, std::vector<std::string> more = {});
const char* portalProgramName(PortalProgram p);

// CPC - TRACES > Login (mode 1) and Demand Status Download (mode 7).
inline constexpr int kPortalLogin = 1;
inline constexpr int kPortalDemandStatus = 7;
void portalCall(int mode, const ui::Ask& ask);
// The folder handed to the portal programs: the application folder without a
// trailing separator (unless it is a root).
std::string portalFolder();

// CPC - TRACES > Request: the note, then "requestcpc".
void requestNote(const ui::Ask& ask);
// CPC - TRACES > Demand Status Show: defaults.txt in the text viewer, or an empty
// text window when it is not there.
void demandStatusShow(const ui::Ask& ask);

// SUPPORT: the remote-support program SUPPORT\anydesk.exe below the application
// folder; a missing program, or one that fails to start, is told.
void remoteSupport(const ui::Ask& ask);

// A file the menu looks up in the current folder, then in the application folder,
// whatever the case of its name.
std::optional<std::string> findMenuFile(const std::string& relativePath);

}  // namespace tav::company
