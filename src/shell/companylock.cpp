#include "shell/companylock.h"

#include <optional>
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

// Asked before a lock of another computer is taken over.
bool userSaysItEnded(const std::string& code, const lock::Holder& h, const ui::Ask& ask) {
    const std::string question = shown(lock::heldMessage("The company " + code, h) +
                                       "\n\nHas that copy of the program really ended?\nAnswer Yes only when it "
                                       "has: two copies writing one company lose its data.");
    return ask(question, ui::style::YesNo + ui::style::Question + ui::style::Default2) == ui::answer::Yes;
}

// The company this copy shows read-only, and who holds it (table text).
struct ReadOnly {
    std::string code;
    std::string heldBy;
};
ReadOnly& readOnly() {
    static ReadOnly r;
    return r;
}

// Who holds the company, when another running copy does.
std::optional<lock::Holder> otherHolder(const std::string& code) {
    const std::optional<lock::Holder> h = lock::readHolder(companyLockPath(code));
    if (!h || lock::isSelf(*h) || lock::isDeadHere(*h)) return std::nullopt;
    return h;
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
        if (!userSaysItEnded(code, r.holder, ask)) return false;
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

CompanyAccess openCompanyAccess(const std::string& code, const ui::Ask& ask) {
    paths::makeDirs(paths::join({paths::appDir(), code}));
    const std::string path = companyLockPath(code);
    lock::Result r = lock::take(path);
    if (r.state == lock::State::HeldElsewhere && userSaysItEnded(code, r.holder, ask)) r = lock::take(path, true);
    switch (r.state) {
    case lock::State::Taken:
        setCompanyReadOnly({});
        return CompanyAccess::Writer;
    case lock::State::HeldHere:
    case lock::State::HeldElsewhere: {
        const std::string held = shown(lock::heldMessage("The company " + code, r.holder));
        ask(held + "\nIt is opened here read-only: nothing can be changed or saved in this copy while that copy "
                   "holds it.",
            ui::style::Ok + ui::style::Information);
        setCompanyReadOnly(code, held);
        return CompanyAccess::ReadOnly;
    }
    case lock::State::Failed:
        ask(shown("The company " + code + " could not be locked for this copy (" + r.fault + ").\nThe company is not opened."),
            ui::style::Ok + ui::style::Exclamation);
        return CompanyAccess::Refused;
    }
    return CompanyAccess::Refused;
}

void setCompanyReadOnly(const std::string& code, const std::string& heldBy) {
    readOnly() = {code, heldBy};
    if (code.empty()) {
        dbf::setWriteCheck({});
        return;
    }
    std::string base = paths::appDir();
    if (!base.empty() && base.back() != '/') base += '/';
    const std::string folder = base + code + '/';
    dbf::setWriteCheck([folder, code](const std::string& path) {
        // the company's tables lie in the folder of its code, right below the application folder
        // (a folder found in another case is the same folder)
        if (path.size() <= folder.size() ||
            strings::upper(std::string_view(path).substr(0, folder.size())) != strings::upper(folder))
            return;
        if (readOnly().code != code) return;
        throw dbf::DbfError(readOnly().heldBy + "\nThe company is open read-only in this copy: nothing was changed.");
    });
}

bool companyReadOnly() {
    const ReadOnly& r = readOnly();
    return !r.code.empty() && r.code == strings::trimmed(globals().xccode);
}

bool companyWritableHere(const std::string& rawCode, const ui::Ask& ask) {
    const std::string code = strings::trimmed(rawCode);
    if (code.empty()) return true;
    std::string why;
    if (const std::optional<lock::Holder> h = otherHolder(code)) why = shown(lock::heldMessage("The company " + code, *h));
    else if (readOnly().code == code) why = readOnly().heldBy;
    if (why.empty()) return true;
    ask(why + "\nIts company rows are changed only in the copy that holds it.", ui::style::Ok + ui::style::Exclamation);
    return false;
}

}  // namespace tav::shell
