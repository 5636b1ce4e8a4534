#include "shell/companylock.h"

#include <stdexcept>

#include <QString>

#include "platform/dbf/table.h"
#include "platform/dbf/wholetable.h"
#include "platform/lock/lockfile.h"
#include "platform/paths/paths.h"
#include "platform/strings/strings.h"
#include "platform/ui/text.h"
#include "shell/globals.h"

namespace tav::shell {

namespace {

// The holder's names are the system's (UTF-8); message texts are table text.
std::string shown(const std::string& utf8) { return ui::toCp1252(QString::fromStdString(utf8)); }

std::string& kept() {
    static std::string code;
    return code;
}

}  // namespace

std::string companyLockPath(const std::string& code) {
    return paths::join({paths::appDir(), code, kCompanyLockName});
}

std::string appLockPath() { return paths::join({paths::appDir(), kAppLockName}); }

bool takeCompanyLock(const std::string& code, const ui::Ask& ask) {
    paths::makeDirs(paths::join({paths::appDir(), code}));
    const std::string path = companyLockPath(code);
    lock::Result r = lock::take(path);
    if (r.state == lock::State::HeldElsewhere) {
        const std::string question = shown(lock::heldMessage("The company " + code, r.holder) +
                                     "\n\nHas that copy of the program really ended?\nAnswer Yes only when it "
                                     "has: two copies writing one company lose its data.");
        if (ask(question, ui::style::YesNo + ui::style::Question + ui::style::Default2) != ui::answer::Yes)
            return false;
        r = lock::take(path, true);
    }
    switch (r.state) {
    case lock::State::Taken: return true;
    case lock::State::HeldHere:
        ask(shown(lock::heldMessage("The company " + code, r.holder) + "\nThe company is not opened here.\n" +
                  lock::heldHereWayOut(r.holder)),
            ui::style::Ok + ui::style::Exclamation);
        return false;
    case lock::State::HeldElsewhere:
        ask(shown(lock::heldMessage("The company " + code, r.holder) + "\nThe company is not opened here."),
            ui::style::Ok + ui::style::Exclamation);
        return false;
    case lock::State::Failed:
        ask(shown("The company " + code + " could not be locked for this copy (" + r.fault + ").\nThe company is not opened."),
            ui::style::Ok + ui::style::Exclamation);
        return false;
    }
    return false;
}

void keepCompanyLock(const std::string& code) {
    if (!kept().empty() && kept() != code) lock::release(companyLockPath(kept()));
    kept() = code;
}

void releaseCompanyLock() {
    if (kept().empty()) return;
    lock::release(companyLockPath(kept()));
    kept().clear();
}

const std::string& lockedCompany() { return kept(); }

bool companyLockHeld(const ui::Ask& ask) {
    const std::string code = strings::trimmed(globals().xccode);
    if (code.empty()) return true;   // nothing open: the caller's own checks hold
    const std::optional<lock::Holder> h = lock::readHolder(companyLockPath(code));
    if (!h || lock::isSelf(*h) || lock::isDeadHere(*h)) return true;
    ask(shown(lock::heldMessage("The company " + code, *h) + "\nThis work runs only in the copy that holds the company."),
        ui::style::Ok + ui::style::Exclamation);
    return false;
}

void guardWholeTableWork() {
    dbf::setWholeTableCheck([](const std::string& path) {
        std::string base = paths::appDir();
        if (base.empty()) return;
        if (base.back() != '/') base += '/';
        if (path.compare(0, base.size(), base) != 0) return;
        // a company's tables lie in the folder of its code, right below the application folder
        const size_t slash = path.find('/', base.size());
        if (slash == std::string::npos) return;
        const std::string code = path.substr(base.size(), slash - base.size());
        const std::optional<lock::Holder> h = lock::readHolder(base + code + "/" + kCompanyLockName);
        if (!h || lock::isSelf(*h) || lock::isDeadHere(*h)) return;
        throw dbf::DbfError(shown(lock::heldMessage("The company " + code, *h) +
                                  "\nThis work runs only in the copy that holds the company."));
    });
}

struct AppFolderWrite::Impl {
    lock::ShortLock lock{appLockPath()};
};

AppFolderWrite::AppFolderWrite() : impl_(new Impl) {
    if (!impl_->lock.held()) {
        const lock::Holder h = impl_->lock.holder();
        delete impl_;
        impl_ = nullptr;
        throw AppFolderBusy(shown("The program's own tables are being written by another copy (user " + h.user +
                            " on computer " + h.host + ", since " + h.since + "). Try again in a moment."));
    }
}

AppFolderWrite::~AppFolderWrite() { delete impl_; }

}  // namespace tav::shell
