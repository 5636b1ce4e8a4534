#pragma once
// One writer per company: the open company's lock file in its folder, and the short
// lock of the application folder held while one of its own tables is written.
#include <stdexcept>
#include <string>

#include "platform/ui/messagebox.h"

namespace tav::shell {

inline constexpr const char* kCompanyLockName = "tavopen.lck";
inline constexpr const char* kAppLockName = "tavapp.lck";

std::string companyLockPath(const std::string& code);
std::string appLockPath();

// Takes the lock of company `code` for this copy. Another copy's lock is told (who,
// where, since when) and refused; a lock of an ended copy of this computer is cleared
// without asking; one of another computer is taken over only when the user answers
// Yes to whether that copy has really ended. True when this copy holds it now.
bool takeCompanyLock(const std::string& code, const ui::Ask& ask);
// Makes `code`'s lock the one this copy keeps open, releasing the one it kept before.
void keepCompanyLock(const std::string& code);
// Removes the lock of the company this copy keeps open (closing, Exit, Ctrl+Q).
void releaseCompanyLock();
// The code whose lock this copy keeps; empty when none.
const std::string& lockedCompany();
// False when another running copy holds the lock of the open company (`xccode`): it
// took the company over. A whole-table operation (pack, zap, re-index, column
// changes, roll-over, backup, restore) asks this first; `ask` hears who holds it.
bool companyLockHeld(const ui::Ask& ask);
// Makes the table engine refuse whole-table work (pack, zap, column changes,
// re-index, a table copied over) on a company folder's table while another running
// copy holds that company, whichever window asks for it.
void guardWholeTableWork();

// How this copy has the company it opens.
enum class CompanyAccess {
    Writer,     // its lock is this copy's
    ReadOnly,   // another running copy holds it: shown here, nothing written
    Refused,    // the lock could not be made at all (told)
};
// Takes the lock of company `code` as takeCompanyLock does, except that a company
// another running copy holds (on this computer, or on another whose copy the user
// does not say has ended) opens read-only: `ask` hears who holds it. Makes the
// company read-only in this copy, or writable again, to match (setCompanyReadOnly).
CompanyAccess openCompanyAccess(const std::string& code, const ui::Ask& ask);
// Makes the company read-only in this copy: the table engine refuses every write to
// a table of its folder, saying who holds it. An empty code makes every company
// writable again.
void setCompanyReadOnly(const std::string& code, const std::string& heldBy = {});
// True while the open company (`xccode`) is read-only in this copy.
bool companyReadOnly();
// False, after telling `ask` who holds it, when another running copy holds the
// company `code` (or it is the read-only company of this copy): its rows, here or in
// the application folder, are written only by that copy.
bool companyWritableHere(const std::string& code, const ui::Ask& ask);

// The application folder's lock for one write of its own tables. A copy that finds
// it held waits a moment, then is told who holds it and the write is not made
// (AppFolderBusy is thrown).
class AppFolderWrite {
public:
    AppFolderWrite();
    ~AppFolderWrite();
    AppFolderWrite(const AppFolderWrite&) = delete;
    AppFolderWrite& operator=(const AppFolderWrite&) = delete;

private:
    struct Impl;
    Impl* impl_;
};

struct AppFolderBusy : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace tav::shell
