#pragma once
// Backups: the application's company tables and the folders of one year's companies
// in a dated ZIP archive. `ncback` runs at exit, `upgback` before the roll-over.
//
// The archives go to the backup folder: by default a folder BACKTDS in the user's
// home folder. The first backup shows the user that folder and lets them choose
// another one; the choice is kept in the settings file `backup.ini` of the
// application folder (key `folder`) and used from then on. When the folder is first
// made a plain copy of `company.dbf` is put beside the archives.
//
// An archive holds, in this order, the application folder's `company2`, `company`,
// `USERS`, `int`, `bankmast` and `backdt` tables (each with its memo and tag files),
// then the folder of every company that has a `company` row of the year, with
// everything below it. Entries are named by their path below the application folder
// ("company.dbf", "AB123/zarel/assessee.dbf"), so each file can be put back in its
// place. A second archive of the same day replaces the first.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dbf/value.h"
#include "platform/ui/messagebox.h"

namespace tav::company {

// ---- the backup folder ----
std::string defaultBackupFolder();
// The settings file: `backup.ini` in the application folder.
std::string backupSettingsPath();
// The folder kept in the settings file; nothing before the first backup chose one.
std::optional<std::string> savedBackupFolder();
void saveBackupFolder(const std::string& folder);
// Shown the proposed folder, returns the folder the user wants (the proposed one
// when they keep it). The program asks with a message box and a folder dialog;
// tests put their own function here (an empty function restores the program's).
using BackupFolderChooser = std::function<std::string(const std::string& proposed)>;
void setBackupFolderChooser(BackupFolderChooser chooser);
// The kept folder; the first time, the chooser's answer, which is then kept.
std::string backupFolder();

// ---- writing an archive ----
enum class BackupKind { Exit, Upgrade };

// "20260105.zip" at exit, "u20260105.zip" before the roll-over.
std::string archiveName(BackupKind kind, const dbf::Date& day);

// The codes of the companies with a live `company` row of `year`, in table order,
// each once; codes that cannot name a folder are left out.
std::vector<std::string> companyCodesOfYear(const std::string& year);

struct BackupResult {
    bool written = false;
    std::string archivePath;            // where it went (or was to go)
    std::string error;                  // why nothing was written
    std::vector<std::string> skipped;   // files that could not be read and are not in it
    std::vector<std::string> companies; // the company folders it holds
};

// Writes today's archive of `kind` with the companies of `year` into `folder`,
// without a message.
BackupResult writeBackup(BackupKind kind, const std::string& year, const std::string& folder);

// ---- the procedures, with their messages ----
// The backup at exit, for the working year. True when the archive was written; when
// it was not, a message says so and why.
bool ncback();
// The backup before the roll-over, for the year in `xyear`. True when written.
bool upgback();

// Keeps `day` as the date of the last backup in `backdt` (made when missing).
// False, with a message, when it cannot be written.
bool recordLastBackup(const dbf::Date& day, const ui::Ask& ask);

// Registers the housekeeping windows under the menu's names: "upgrade" (the
// roll-over, which start-up runs when it is due), "bdoth", "ytrans" and "bdsal";
// and "ncback", the backup that Exit runs, which tells Exit through
// reportBackupResult (menuprocs.h) whether its archive was written, so that only a
// written archive is recorded as the last backup.
void registerHousekeepingOpeners();

}  // namespace tav::company
