#pragma once
// One user action's writes to several tables, stored whole or not at all.
//
//     dbf::WriteGroup group(companyFolder);
//     ... open tables below companyFolder, append, replace, delete, recall, pack ...
//     group.commit();
//
// While the group lives, the record changes of every table below its folder stay in
// memory (every handle reads them at once) and no table file is touched. commit()
// writes the new record images, header counts, memo text and tag files into a journal
// beside the tables, syncs it, then writes the tables and removes the journal. A
// table below the folder opened while a journal is there (a process killed or a
// power loss in between) first finishes a complete journal or drops one cut short, so
// every table is as before the action or as after it. The table files keep their
// formats: between actions other readers see ordinary files.
//
// A group destroyed without commit() drops its changes and reads the tables again
// (after writes and without an exception on its way, that is also a fault, told by
// takeUnreportedWriteFaults() or the next commit). A group begun while another covers
// the same folder joins it: only the outer one commits, and an inner one dropped by
// an exception or after writing makes the outer one's commit fail.
#include <cstdint>
#include <functional>

#include "platform/dbf/table.h"
#include <string>
#include <vector>

namespace tav::dbf {

class WriteGroup {
public:
    explicit WriteGroup(const std::string& folder);
    ~WriteGroup();
    WriteGroup(const WriteGroup&) = delete;
    WriteGroup& operator=(const WriteGroup&) = delete;

    // Stores every change. Throws DbfError naming each table that could not be
    // written and whether anything of the change was stored; also names the writes
    // of tables outside any group that failed while the group lived (a handle whose
    // pending writes failed when it was destroyed).
    void commit();
    // Drops the changes made so far; the tables are read again from their files.
    void rollback();
    bool joined() const { return joined_; }
    const std::string& folder() const { return folder_; }

    struct State;

private:
    std::string folder_;
    State* state_ = nullptr;   // own state, or the outer group's when joined; none without a journal
    bool joined_ = false;
    int unwinding_ = 0;
    uint64_t writesAtStart_ = 0;
    bool done_ = false;
};

// The folder a table lies in, found as opening it would: the folder of a group for a
// change of that table alone.
std::string tableFolder(const std::string& tablePath);

// Failures no caller heard of: pending writes of a handle that failed when the handle
// was destroyed outside a group. Taking them clears the list.
std::vector<std::string> takeUnreportedWriteFaults();

// Finishes (complete) or drops (cut short) a journal left in `folder`; true when there
// was one. Opening a table does this for the folders above it by itself.
bool recoverFolder(const std::string& folder);

// The name of the journal file a group writes in its folder.
extern const char* const kJournalName;

namespace testing {
// Called at each step of a commit (1 journal written, 2 journal synced, 3 + k after
// the k-th file operation of the tables, then synced, then the journal removed), and
// with the same numbers while a left journal is finished. Lets tests stop a commit.
void setCommitHook(std::function<void(int step)> hook);
// Makes writes to files whose path ends with `suffix` fail with `error` (an errno
// value), 0 to stop; empty suffix: every file.
void failWritesTo(const std::string& suffix, int error);
// Whether groups write through their journal (the default) or straight to the tables
// as handles do without a group: lets the benchmark compare the two.
void useJournal(bool on);
// Whether a write outside a group is synced to the disk when its table is written, as
// a durable single-table save is (the benchmark's side without the journal).
void syncUngroupedWrites(bool on);
// Forgets every table the cache holds that no handle or group holds (a process whose
// child changed the files).
void forgetIdleTables();
// Whether the journal file of `folder` holds a change not yet finished or dropped (the
// file itself stays between changes).
bool journalHeld(const std::string& folder);
// While set, every write to a table outside all write groups calls `check` with the
// table's path, except writes to scratch tables, to tables marked as output
// (Table::markOutput) and through handles of a test's arrangement (arranged(), or
// while an Arranging lives). Tests set it to fail an action that writes a company's
// tables outside its group; users never have it.
void setUngroupedWriteCheck(std::function<void(const std::string& path)> check);
// While one lives, the writes made are a test's arrangement of data.
class Arranging {
public:
    Arranging();
    ~Arranging();
    Arranging(const Arranging&) = delete;
    Arranging& operator=(const Arranging&) = delete;
};
}  // namespace testing

}  // namespace tav::dbf
