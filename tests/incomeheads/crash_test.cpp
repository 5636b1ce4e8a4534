// The income-head windows' saves as a crash and a failing disk meet them. A seeded
// sequence of the windows' actions (other sources opened, items added, changed and
// deleted, closed; a property saved and deleted; another employer, an advance-tax
// payment and a Form 16A credit added, each window closed; the landlords stored) runs
// once without interruption, every table's records taken after each action. Then
// runs in a child process are killed at each write step and at random moments: once
// the tables are opened again, they must be as after the action in progress or as
// before it. A failing write in the middle of each kind of action refuses it with its
// message and leaves nothing of it half stored.
//
// TAV_CRASH_KILLS sets the number of kills (a few dozen by default; scripts/crash.sh
// runs hundreds).
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "fixtures/fixtures.h"
#include "incomeheads/houseprop.h"
#include "incomeheads/incomeheads_fixture.h"
#include "incomeheads/landlord.h"
#include "incomeheads/ndeposit.h"
#include "incomeheads/othemp.h"
#include "incomeheads/otsources.h"
#include "incomeheads/tds16a.h"
#include "platform/dbf/writegroup.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/windows.h"

namespace fs = std::filesystem;
using namespace tav;
using namespace tav::incomeheads;
using dbf::Date;

namespace {

constexpr const char* kYear = "2026-27";

int kills(int fallback) {
    const char* e = std::getenv("TAV_CRASH_KILLS");
    return e ? std::max(1, std::atoi(e)) : fallback;
}

// The company of one employee with every table of the income-head windows.
class HeadsCompany : public test::IncomeCompany {
public:
    HeadsCompany() {
        for (const char* t : {"ndeposit", "tds16a"})
            schema::createTable(schema::table(t, schema::Folder::Employee),
                                employeePath(code, t == std::string("tds16a") ? "TDS16A" : t), true);
        // the own employer's row of the year, where the landlords are kept
        appendTo(code, "salary", {{"year", kYear}, {"eno", 1}, {"n_taxable", 1200000}});
    }
};

OtEntry otEntry(const char* payer, const char* amount, int kind = 1) {
    OtEntry e;
    e.particulars = payer;
    e.kind = kind;
    e.amount = amount;
    e.net = amount;   // the amount won, on the winnings page
    return e;
}

HouseEntry property() {
    HouseEntry e;
    e.p_desc1 = "Flat 4 G\xE4rtnerstra\xDF" "e, K\xF6ln";
    e.letout = true;
    e.actualrent = "300000";
    e.mcd_value = "240000";
    e.prop_tax = "12000";
    e.p_interest = "50000";
    e.nlender[0] = "St\xE4te Bank";
    e.plender[0] = "AAACS1234F";
    return e;
}

OtherEmployer employer() {
    OtherEmployer e;
    e.name = "Fa\xE7" "ade Trading Pvt Ltd";
    e.address = "12 R\xFC" "e Marine Drive";
    e.town = "Mumbai";
    e.state = "MAHARASHTRA        ";
    e.statePos = 19;
    e.pin = Decimal(400001);
    e.pan = "AAACF1234C";
    e.salary = Decimal(350000);
    e.total = Decimal(350000);
    e.tds = Decimal(18000);
    return e;
}

Deposit advanceTax() {
    Deposit d;
    d.bank = "State Bank Of India Fort";
    d.bsr = "0510308";
    d.date = Date(2025, 9, 12);
    d.serial = "12";
    d.amount = Decimal(25000);
    return d;
}

Credit credit() {
    Credit c;
    c.tan = "MUMA12345B";
    c.name = "Soci\xE9t\xE9 G\xE9n\xE9rale Bank Ltd";
    c.address = "Nariman Point";
    c.city = "Mumbai";
    c.state = "MAHARASHTRA        ";
    c.statePos = 19;
    c.pin = "400021";
    c.amount = Decimal(80000);
    c.date = Date(2025, 11, 3);
    c.tds = Decimal(8000);
    c.claim = Decimal(80000);
    return c;
}

// The record picked in a window: the year's item of a list, the year's property.
uint32_t itemOf(HeadsCompany& c, OtList l, size_t k) {
    OtherSources o(c.run());
    const std::vector<OtRow> rows = o.rows(l);
    return k < rows.size() ? rows[k].recno : 0;
}
uint32_t propertyOf(HeadsCompany& c) {
    dbf::Table t = dbf::Table::open(c.employeePath(c.code, "housepro"));
    for (uint32_t r : t.rows()) return r;
    return 0;
}

struct Action {
    const char* name;
    std::function<void(HeadsCompany&)> run;
};

void otherSources(HeadsCompany& c, const std::function<void(OtherSources&)>& step) {
    OtherSources o(c.run());
    if (auto refused = o.open()) throw std::runtime_error(*refused);
    step(o);
}

// The user's actions, in the order they are taken.
const std::vector<Action>& actions() {
    static const std::vector<Action> a = {
        {"other sources opened", [](HeadsCompany& c) { otherSources(c, [](OtherSources&) {}); }},
        {"winnings added",
         [](HeadsCompany& c) { otherSources(c, [](OtherSources& o) { o.add(OtList::Winnings, otEntry("Lottery", "54582")); }); }},
        {"interest added",
         [](HeadsCompany& c) {
             otherSources(c, [](OtherSources& o) { o.add(OtList::Interest, otEntry("Bank Of J\xF6rg", "23000", 6)); });
         }},
        {"winnings changed",
         [](HeadsCompany& c) {
             const uint32_t r = itemOf(c, OtList::Winnings, 0);
             otherSources(c, [&](OtherSources& o) { o.modify(OtList::Winnings, r, otEntry("Lottery", "64582")); });
         }},
        {"interest deleted",
         [](HeadsCompany& c) {
             const uint32_t r = itemOf(c, OtList::Interest, 0);
             otherSources(c, [&](OtherSources& o) { o.remove(OtList::Interest, r); });
         }},
        {"other sources closed", [](HeadsCompany& c) { otherSources(c, [](OtherSources& o) { o.close(1); }); }},
        {"property added",
         [](HeadsCompany& c) {
             HouseProp h(c.run());
             if (auto refused = h.open()) throw std::runtime_error(*refused);
             h.save(1, property(), 0, h.newSerial());
         }},
        {"house property closed", [](HeadsCompany& c) { HouseProp(c.run()).close(); }},
        {"other employer added",
         [](HeadsCompany& c) {
             OtherEmployers o(c.run());
             if (auto refused = o.open()) throw std::runtime_error(*refused);
             o.add(employer());
         }},
        {"other employers closed",
         [](HeadsCompany& c) {
             OtherEmployers o(c.run());
             if (auto refused = o.open()) throw std::runtime_error(*refused);
             o.close();
         }},
        {"advance tax added",
         [](HeadsCompany& c) {
             TaxDeposits d(c.run(), 1);
             if (auto refused = d.open()) throw std::runtime_error(*refused);
             d.add(advanceTax());
         }},
        {"tax deposits closed",
         [](HeadsCompany& c) {
             TaxDeposits d(c.run(), 1);
             if (auto refused = d.open()) throw std::runtime_error(*refused);
             d.close();
         }},
        {"Form 16A credit added",
         [](HeadsCompany& c) {
             OtherCredits o(c.run());
             if (auto refused = o.open()) throw std::runtime_error(*refused);
             o.add(credit());
         }},
        {"other credits closed",
         [](HeadsCompany& c) {
             OtherCredits o(c.run());
             if (auto refused = o.open()) throw std::runtime_error(*refused);
             o.close();
         }},
        {"landlords stored",
         [](HeadsCompany& c) {
             Landlords l;
             l.name[0] = "Sm\xEEta R\xE3o";
             l.pan[0] = "ABCPR1234F";
             storeLandlords(c.run(), l);
         }},
        {"property deleted",
         [](HeadsCompany& c) {
             const uint32_t r = propertyOf(c);
             HouseProp h(c.run());
             if (auto refused = h.open()) throw std::runtime_error(*refused);
             h.save(3, HouseEntry{}, r, 0);
         }},
    };
    return a;
}

// Every record of every table of the company, in a form two states compare by.
std::string state(HeadsCompany& c) {
    dbf::testing::forgetIdleTables();
    taxengine::forgetCompanyTotals();
    std::vector<std::string> paths;
    for (const auto& e : fs::recursive_directory_iterator(c.company)) {
        const std::string p = e.path().string();
        if (e.is_regular_file() && p.size() > 4 && p.substr(p.size() - 4) == ".dbf") paths.push_back(p);
    }
    std::sort(paths.begin(), paths.end());
    std::string out;
    for (const std::string& p : paths) {
        dbf::Table t = dbf::Table::open(p);
        out += p + "\n";
        for (uint32_t r : t.rows(true)) {
            out += t.isDeleted(r) ? '*' : ' ';
            for (int f = 0; f < t.fieldCount(); ++f) out.append(t.record(r).raw(f));
            out += '\n';
        }
    }
    if (dbf::testing::journalHeld(c.company)) out += "a journal still holds its change after the tables opened\n";
    return out;
}

// The first table whose records differ between two states.
std::string firstDifference(const std::string& a, const std::string& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    const size_t table = a.rfind(".dbf\n", i);
    const size_t start = table == std::string::npos ? 0 : a.rfind('\n', table) + 1;
    return table == std::string::npos ? "?" : a.substr(start, table + 4 - start);
}

// The folder of the company as it was made, put back before each run.
class Pristine {
public:
    explicit Pristine(HeadsCompany& c) : c_(c), copy_(c.app + "-pristine") {
        fs::copy(c.company, copy_, fs::copy_options::recursive);
    }
    ~Pristine() {
        std::error_code ec;
        fs::remove_all(copy_, ec);
    }
    // The files put back in their folders (the folders stay, as the program's watch of
    // them expects), and what a run added removed.
    void restore() {
        dbf::testing::forgetIdleTables();
        std::vector<fs::path> added;
        for (const auto& e : fs::recursive_directory_iterator(c_.company))
            if (e.is_regular_file() && !fs::exists(copy_ / fs::relative(e.path(), c_.company))) added.push_back(e.path());
        for (const fs::path& p : added) fs::remove(p);
        for (const auto& e : fs::recursive_directory_iterator(copy_)) {
            const fs::path to = fs::path(c_.company) / fs::relative(e.path(), copy_);
            if (e.is_directory()) fs::create_directories(to);
            else fs::copy_file(e.path(), to, fs::copy_options::overwrite_existing);
        }
        dbf::testing::forgetIdleTables();
        taxengine::forgetCompanyTotals();
    }

private:
    HeadsCompany& c_;
    fs::path copy_;
};

}  // namespace

TEST(IncomeHeadsCrash, ActionsKilledAtAnyStepLeaveTheStateBeforeOrAfterTheAction) {
    HeadsCompany c;
    Pristine pristine(c);
    const std::vector<Action>& acts = actions();

    // the reference: the state before each action and after the last
    std::vector<std::string> ref;
    const auto t0 = std::chrono::steady_clock::now();
    for (const Action& a : acts) {
        ref.push_back(state(c));
        ui::ScriptedMessageBoxes boxes;
        a.run(c);
    }
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
    ref.push_back(state(c));
    // the actions change what they should: the winnings reach assessee
    EXPECT_NE(ref[1], ref[2]);
    EXPECT_NE(ref[5], ref[6]);
    {
        dbf::Table a = c.table("assessee");
        EXPECT_EQ(a.record(a.rows().front()).number("in_winning"), Decimal(64582));
    }

    // the sequence gives the same tables each time it runs
    pristine.restore();
    for (size_t i = 0; i < acts.size(); ++i) {
        ui::ScriptedMessageBoxes boxes;
        acts[i].run(c);
        const std::string now = state(c);
        ASSERT_EQ(now, ref[i + 1]) << "after \"" << acts[i].name << "\" run again: " << firstDifference(now, ref[i + 1]);
    }

    const std::string progress = c.app + "-progress";
    // the action in progress, as one write of four bytes (a kill never leaves half of it)
    auto tell = [&](int fd, int32_t k) { (void)!::pwrite(fd, &k, sizeof k, 0); };
    auto inProgress = [&] {
        std::ifstream in(progress, std::ios::binary);
        int32_t k = -1;
        in.read(reinterpret_cast<char*>(&k), sizeof k);
        return int(k);
    };
    const int n = kills(24);
    std::mt19937 rng(55);
    int killed = 0, finished = 0, bad = 0;
    std::string firstFault;
    for (int k = 0; k < n; ++k) {
        pristine.restore();
        const int fd = ::open(progress.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        tell(fd, 0);
        const bool atStep = k % 2 == 0;
        const int stopAt = 1 + int(rng() % 120);   // the n-th commit step of the whole sequence
        const long delay = long(rng() % uint32_t(std::max<int64_t>(1, span.count())));
        const pid_t pid = ::fork();
        if (pid == 0) {
            int steps = 0;
            if (atStep)
                dbf::testing::setCommitHook([&](int) {
                    if (++steps == stopAt) ::raise(SIGKILL);
                });
            ui::ScriptedMessageBoxes boxes;
            for (size_t i = 0; i < acts.size(); ++i) {
                tell(fd, int32_t(i));
                acts[i].run(c);
            }
            tell(fd, int32_t(acts.size()));
            ::_exit(0);
        }
        ::close(fd);
        (test::endChild(pid, atStep, delay) ? killed : finished)++;
        const int at = inProgress();
        std::string now;
        try {
            now = state(c);
        } catch (const std::exception& e) {
            now = std::string("a table does not open: ") + e.what();
        }
        const bool whole = at >= 0 && size_t(at) < ref.size() &&
                           (now == ref[size_t(at)] || (size_t(at) + 1 < ref.size() && now == ref[size_t(at) + 1]));
        if (!whole && bad++ == 0)
            firstFault = "kill " + std::to_string(k) + (atStep ? " at step " + std::to_string(stopAt) : " at random") +
                         " during \"" + (size_t(at) < acts.size() ? acts[size_t(at)].name : "the end") +
                         "\": the tables are neither as before nor as after it (" +
                         (size_t(at) < ref.size() ? firstDifference(now, ref[size_t(at)]) : std::string()) + "; equals state " +
                         std::to_string(std::find(ref.begin(), ref.end(), now) - ref.begin()) + ")";
    }
    std::printf("income-head actions: %d runs, %d killed, %d finished, %d inconsistent\n", n, killed, finished, bad);
    EXPECT_EQ(bad, 0) << firstFault;
    EXPECT_GT(killed, n / 3);
}

TEST(IncomeHeadsCrash, AFailingWriteRefusesEachKindOfActionAndStoresNothingHalf) {
    HeadsCompany c;
    Pristine pristine(c);
    const std::vector<Action>& acts = actions();
    struct Failure {
        const char* file;
        int error;
        bool mayWait;   // the change may wait in the journal, to be finished at the next open
    } failures[] = {
        {dbf::kJournalName, ENOSPC, false},
        // a change of assessee alone is written in place, and is then not stored at all
        {"assessee.dbf", EIO, true},
    };
    for (size_t i = 0; i < acts.size(); ++i) {
        // the state before the action and after it, run through
        pristine.restore();
        {
            ui::ScriptedMessageBoxes boxes;
            for (size_t k = 0; k < i; ++k) acts[k].run(c);
        }
        const std::string before = state(c);
        {
            ui::ScriptedMessageBoxes boxes;
            acts[i].run(c);
        }
        const std::string after = state(c);
        if (after == before) continue;   // an action that changes nothing here (an opening) has nothing to refuse
        for (const Failure& f : failures) {
            SCOPED_TRACE(std::string(acts[i].name) + ", writes to " + f.file + " failing");
            pristine.restore();
            {
                ui::ScriptedMessageBoxes boxes;
                for (size_t k = 0; k < i; ++k) acts[k].run(c);
            }
            dbf::testing::failWritesTo(f.file, f.error);
            ui::ScriptedMessageBoxes boxes;
            const bool done = ui::guarded([&] { acts[i].run(c); });
            dbf::testing::failWritesTo("", 0);
            const std::string shown = boxes.texts().join("\n").toStdString();
            const std::string now = state(c);
            if (done) {
                // an action that writes neither the failing table nor a journal (rows
                // added to one table alone) is stored as if nothing failed
                EXPECT_TRUE(now == after) << "stored otherwise than without the failure: " << shown;
                continue;
            }
            const bool waits = shown.find("is finished when these tables are next opened") != std::string::npos;
            EXPECT_TRUE(waits ? f.mayWait : shown.find("Nothing of this change was stored") != std::string::npos) << shown;
            EXPECT_TRUE(now == (waits ? after : before)) << (now == after ? "stored though refused" : "half stored");
        }
    }
}

// The tests' check of ungrouped writes tells the program's own writes from the test's:
// with the groups switched off, a save writes its tables straight, and the check names
// the save; what the test's own code writes there is its arrangement.
TEST(UngroupedWriteCheck, FindsTheProgramsWriteOutsideAGroupAndNamesTheAction) {
    HeadsCompany c;
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        dbf::Table::open(c.employeePath(c.code, "salary")).replace(1, "n_taxable", 1300000);   // the test's own
        struct GroupsOff {
            GroupsOff() { dbf::testing::useJournal(false); }
            ~GroupsOff() { dbf::testing::useJournal(true); }
        } off;
        Landlords l;
        l.name[0] = "Sm\xEEta R\xE3o";
        l.pan[0] = "ABCPR1234F";
        storeLandlords(c.run(), l);
    }
    ASSERT_EQ(failures.size(), 1);
    const std::string message = failures.GetTestPartResult(0).message();
    EXPECT_NE(message.find("salary.dbf outside a write group"), std::string::npos) << message;
    EXPECT_NE(message.find("storeLandlords"), std::string::npos) << message;
}
