/*
 * Finds the backup folder, writes the application tables and one year's company folders into a
 * dated zip there, and records the day of the last backup. backupFolder() takes the folder from an
 * ini file, or asks once and saves the answer. writeBackup() reports through its result: a failure
 * to make the folder or to open or close the archive ends it with an error, while whatever could
 * not be included is listed as skipped. recordLastBackup() is a separate step for the caller.
 */
#include "company/backup.h"

#include <QDir>
#include <QSettings>
#include <QString>

#include <filesystem>
#include <set>

#include "platform/archive/archive.h"
#include "platform/clock/clock.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/ui/messagebox.h"
#include "schema/schema.h"
#include "company/backup_form.h"
#include "company/tablekit.h"
#include "shell/globals.h"

namespace tav::company {

namespace fs = std::filesystem;
using kit::appFolder;
using kit::trimmed;

namespace {

constexpr const char* kSettingsFile = "backup.ini";
constexpr const char* kFolderKey = "folder";

// The application tables an archive holds before the company folders, in order.
constexpr const char* kAppTables[] = {"company2", "company", "USERS", "int", "bankmast", "backdt"};
// The files that make up one table.
constexpr const char* kTableFiles[] = {".dbf", ".fpt", ".tvx", ".cdx"};

// Empty until setBackupFolderChooser() fills it; backupFolder() then falls back to the standard
// chooser.
BackupFolderChooser& chooser() {
    static BackupFolderChooser c;
    return c;
}

std::string fileName(const std::string& path) { return fs::path(path).filename().string(); }

std::string backdtPath() { return paths::join({appFolder(), "backdt"}); }

}  // namespace

// ---------------------------------------------------------------- the folder

std::string defaultBackupFolder() { return QDir::toNativeSeparators(QDir::homePath() + "/BACKTDS").toStdString(); }

std::string backupSettingsPath() { return paths::resolve(paths::join({appFolder(), kSettingsFile})); }

// A missing ini file and a blank entry both count as no folder, which makes backupFolder() ask
// again.
std::optional<std::string> savedBackupFolder() {
    if (!paths::findExisting(backupSettingsPath())) return std::nullopt;
    QSettings s(QString::fromStdString(backupSettingsPath()), QSettings::IniFormat);
    const QString folder = s.value(kFolderKey).toString().trimmed();
    if (folder.isEmpty()) return std::nullopt;
    return folder.toStdString();
}

void saveBackupFolder(const std::string& folder) {
    QSettings s(QString::fromStdString(backupSettingsPath()), QSettings::IniFormat);
    s.setValue(kFolderKey, QString::fromStdString(folder));
    // Writes the file at once, so a later savedBackupFolder() finds the entry on disk.
    s.sync();
}

void setBackupFolderChooser(BackupFolderChooser c) { chooser() = std::move(c); }

std::string backupFolder() {
    if (auto saved = savedBackupFolder()) return *saved;
    const std::string proposed = defaultBackupFolder();
    BackupFolderChooser ask = chooser() ? chooser() : standardBackupFolderChooser();
    std::string chosen = ask ? ask(proposed) : proposed;
    // An empty answer takes the proposed folder, and that is saved too, so the question does not
    // return next time.
    if (chosen.empty()) chosen = proposed;
    saveBackupFolder(chosen);
    return chosen;
}

// ---------------------------------------------------------------- the archive

std::string archiveName(BackupKind kind, const dbf::Date& day) {
    // A day whose dtos() is 20240331 gives "20240331.zip", or "u20240331.zip" for an upgrade. Two
    // backups of one kind on the same day share a name.
    return std::string(kind == BackupKind::Upgrade ? "u" : "") + day.dtos() + ".zip";
}

std::vector<std::string> companyCodesOfYear(const std::string& year) {
    std::vector<std::string> codes;
    const std::string path = paths::join({appFolder(), "company"});
    if (!dbf::Table::exists(path)) return codes;
    dbf::Table t = dbf::Table::open(path);
    const int ccode = t.fieldIndex("ccode"), yr = t.fieldIndex("year");
    if (ccode < 0 || yr < 0) return codes;
    std::set<std::string> seen;
    t.forEach([&](const dbf::RecordView& r) {
        if (trimmed(r.text(yr)) != year) return;
        std::string code = trimmed(r.text(ccode));
        // The code becomes a folder name in writeBackup(), so one that isSafeCode() refuses is
        // left out. Codes are compared in upper case: of "AB01" and "ab01" only the first read is
        // kept, in its own spelling.
        if (!paths::isSafeCode(code) || !seen.insert(kit::upper(code)).second) return;
        codes.push_back(code);
    });
    return codes;
}

BackupResult writeBackup(BackupKind kind, const std::string& year, const std::string& folder) {
    BackupResult r;
    const std::string app = appFolder();
    // Set early so that the result names a path even when the folder cannot be made; it is
    // resolved again below, once the folder exists.
    r.archivePath = paths::join({folder, archiveName(kind, clock::today())});

    // the folder is taken as present once it holds the copy of the company table
    if (!paths::findExisting(paths::join({folder, "company.dbf"}))) {
        if (!paths::makeDirs(folder)) {
            r.error = "The folder " + folder + " could not be made.";
            return r;
        }
        if (auto company = paths::findExisting(paths::join({app, "company.dbf"})))
            paths::copyFile(*company, paths::join({paths::resolve(folder), "company.dbf"}), false);
    }

    r.archivePath = paths::join({paths::resolve(folder), archiveName(kind, clock::today())});

    std::vector<std::string> companies;
    try {
        companies = companyCodesOfYear(year);
    } catch (const dbf::DbfError& e) {
        // the folders cannot be known; the tables still go in
        r.skipped.push_back(e.what());
    }

    archive::Writer zip;
    if (!zip.open(r.archivePath)) {
        r.error = zip.error();
        return r;
    }
    // Six tables with four extensions give 24 possible names. Those not found are passed over
    // without an entry in `skipped`, and each file goes in under its name on disk.
    for (const char* table : kAppTables)
        for (const char* ext : kTableFiles)
            if (auto file = paths::findExisting(paths::join({app, std::string(table) + ext})))
                zip.addFile(*file, fileName(*file));
    for (const std::string& code : companies) {
        auto dir = paths::findExisting(paths::join({app, code}));
        std::error_code ec;
        if (!dir || !fs::is_directory(*dir, ec)) continue;   // a company without its folder
        // Only a folder the archive accepted is reported as a backed-up company.
        if (zip.addFolder(*dir, fileName(*dir))) r.companies.push_back(code);
    }
    // An archive that cannot be closed is not a finished backup, so `written` is set only after
    // this.
    if (!zip.close()) {
        r.error = zip.error();
        return r;
    }
    r.skipped.insert(r.skipped.end(), zip.skipped().begin(), zip.skipped().end());
    r.written = true;
    return r;
}

// ---------------------------------------------------------------- backdt

bool recordLastBackup(const dbf::Date& day, const ui::Ask& ask) {
    try {
        const std::string path = backdtPath();
        if (!dbf::Table::exists(path)) {
            // A missing table is created from the schema, or with a single date field when the
            // schema has no definition for it.
            if (const schema::TableDef* def = schema::find("backdt", schema::Folder::App))
                schema::createTable(*def, path, false);
            else
                dbf::Table::create(path, {{"date", 'D', 8, 0, false}});
        }
        dbf::Table t = dbf::Table::open(path);
        // The table serves as a single record: the first row is overwritten, and a row is added
        // only when there is none.
        const auto rows = t.rows();
        if (rows.empty())
            t.append({{"date", day}});
        else
            t.replace(rows.front(), "date", day);
        // Closed inside the try block, so a DbfError raised here is also reported and returns
        // false.
        t.close();
        return true;
    } catch (const dbf::DbfError& e) {
        ask("The date of the backup could not be recorded:\n" + std::string(e.what()), ui::style::Exclamation);
        return false;
    }
}

}  // namespace tav::company
