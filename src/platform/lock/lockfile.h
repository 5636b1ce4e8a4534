#pragma once
// Lock files: one writer per folder among copies of the program that share a data
// folder (a shared drive from several desks). A lock is a small text file made
// atomically (it exists or it does not; two copies never both make it) naming the
// computer, the user, the process and the time it was taken. A process number alone
// does not name a process for long: after a crash or a restart the number may belong
// to another program. So the lock also records the computer's boot and the process's
// start; a lock of this computer whose process ended, or whose number now belongs to
// a process started at another moment or in another boot, is stale and is cleared by
// the next taker. One made on another computer cannot be checked from here, so the
// caller asks the user.
#include <optional>
#include <string>

namespace tav::lock {

struct Holder {
    std::string host;
    std::string user;
    long pid = 0;
    std::string since;   // "dd/mm/yyyy hh:mm:ss", local time of the taker
    std::string boot;    // the computer's boot the lock was taken in; empty when unknown
    unsigned long long started = 0;   // the process's start (clock ticks since boot); 0 when unknown
};

// This process as a holder (the time is now).
Holder self();
// The holder a lock file names; nothing when it is missing or unreadable.
std::optional<Holder> readHolder(const std::string& path);
// True when `h` is this very process.
bool isSelf(const Holder& h);
// True when `h` was taken on this computer by a process that no longer runs: the
// number is free, or it belongs to a process started at another moment or in another
// boot of the computer.
bool isDeadHere(const Holder& h);

enum class State {
    Taken,           // the lock is ours now (or was already)
    HeldHere,        // a running process on this computer holds it
    HeldElsewhere,   // another computer's copy holds it (or held it and ended)
    Failed,          // the file could not be made (no rights, no space)
};
struct Result {
    State state = State::Failed;
    Holder holder;       // who holds it when not Taken
    std::string fault;   // why, when Failed
    bool already = false;   // Taken: this process held it before
};

// Takes the lock at `path`. A stale lock (a dead process of this computer) is
// cleared first. `forceElsewhere`: a lock of another computer is taken over (the
// user said that copy has ended).
Result take(const std::string& path, bool forceElsewhere = false);
// Removes the lock when it is ours; another holder's lock stays.
void release(const std::string& path);
// True while the lock file at `path` still names this process.
bool holds(const std::string& path);

// The text shown to a copy that finds a lock held.
std::string heldMessage(const std::string& what, const Holder& h);
// What the user can do about a lock that a running copy on this computer holds.
std::string heldHereWayOut(const Holder& h);

// A short lock held only for one write, waiting up to `waitMs` for another copy's.
// One older than two minutes is a copy that ended in the middle of a write: cleared.
class ShortLock {
public:
    ShortLock(std::string path, int waitMs = 3000);
    ~ShortLock();
    ShortLock(const ShortLock&) = delete;
    ShortLock& operator=(const ShortLock&) = delete;
    bool held() const { return held_; }
    const Holder& holder() const { return other_; }   // who had it, when not held

private:
    std::string path_;
    bool held_ = false;
    bool mine_ = false;   // made here, so removed here (not a lock this process held before)
    Holder other_;
};

}  // namespace tav::lock
