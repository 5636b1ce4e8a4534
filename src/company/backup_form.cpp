#include "company/backup_form.h"

#include <QDir>
#include <QFileDialog>
#include <QMainWindow>
#include <QStringList>

#include "company/masterhousekeeping_form.h"
#include "company/menuprocs.h"
#include "company/rollover.h"
#include "platform/ui/messagebox.h"
#include "shell/globals.h"
#include "shell/mainmenu.h"
#include "shell/openers.h"

namespace tav::company {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Files left out are named, a few of them, so nothing is missing unnoticed.
QString skippedLines(const std::vector<std::string>& skipped) {
    if (skipped.empty()) return {};
    constexpr size_t kShown = 10;
    QStringList lines;
    for (size_t i = 0; i < skipped.size() && i < kShown; ++i) lines << q(skipped[i]);
    if (skipped.size() > kShown) lines << QStringLiteral("and %1 more").arg(skipped.size() - kShown);
    return "\nThese files could not be read and are not in the backup:\n" + ui::faultLines(lines);
}

void reportFailure(const BackupResult& r) {
    ui::messagebox("No backup could be written.\n" + q(r.error) + "\nThe backup folder is set in " +
                       q(backupSettingsPath()) + ".",
                   ui::style::Exclamation);
}

}  // namespace

BackupFolderChooser standardBackupFolderChooser() {
    return [](const std::string& proposed) {
        const int answer = ui::messagebox("Backups will be kept in the folder\n" + q(proposed) +
                                              "\nDo you want to choose another folder ?",
                                          ui::style::YesNo + ui::style::Question + ui::style::Default2);
        if (answer != ui::answer::Yes) return proposed;
        const QString dir = QFileDialog::getExistingDirectory(shell::mainWindow(), QStringLiteral("Folder for backups"),
                                                              QDir::homePath());
        return dir.isEmpty() ? proposed : QDir::toNativeSeparators(dir).toStdString();
    };
}

void minimiseMainWindow() {
    QMainWindow* w = shell::mainWindow();
    if (!w) return;
    w->setWindowFlags(w->windowFlags() | Qt::WindowMinMaxButtonsHint);
    w->showMinimized();
}

bool ncback() {
    const std::string folder = backupFolder();
    ui::messagebox(QStringLiteral("Backup in Progress \nSoftware will run in Minimise Mode, Before Closing"),
                   ui::style::Information);
    minimiseMainWindow();
    const BackupResult r = writeBackup(BackupKind::Exit, shell::globals().xyear, folder);
    if (!r.written) {
        reportFailure(r);
        return false;
    }
    ui::messagebox("The backup is in " + q(r.archivePath) + skippedLines(r.skipped), ui::style::Information);
    return true;
}

bool upgback() {
    const std::string folder = backupFolder();
    ui::messagebox(QStringLiteral("Backup in Progress "), ui::style::Information);
    const BackupResult r = writeBackup(BackupKind::Upgrade, shell::globals().xyear, folder);
    if (!r.written) {
        reportFailure(r);
        return false;
    }
    ui::messagebox("Backup in Progress,Upgrade will start\nThe backup is in " + q(r.archivePath) +
                       skippedLines(r.skipped),
                   ui::style::Ok);
    return true;
}

void registerHousekeepingOpeners() {
    shell::registerOpener("ncback", [] { reportBackupResult(ncback()); });
    registerRolloverOpener();
    registerMasterHousekeepingOpeners();
}

}  // namespace tav::company
