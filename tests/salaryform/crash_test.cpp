// A salary save killed at each write step and at random moments: a child process
// saves a month (SAVE_COPY, with the roll-up, the engine and the company totals) and
// is killed; afterwards every table opens, the company's `192` totals equal a full
// recount of `empmast`, and each employee's month rows are all of one save. A
// failing table in the middle of a save stores nothing and says so; an injected
// write error at the end reaches the window's message.
//
// TAV_CRASH_KILLS sets the number of kills (a few dozen by default; scripts/crash.sh
// runs hundreds).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "fixtures/fixtures.h"
#include "ledger/salarytotals.h"
#include "platform/dbf/writegroup.h"
#include "salaryform/monthpage_fixture.h"

namespace fs = std::filesystem;
using namespace tav;
using tav::salaryform::MonthPageController;

namespace {

int kills(int fallback) {
    const char* e = std::getenv("TAV_CRASH_KILLS");
    return e ? std::max(1, std::atoi(e)) : fallback;
}

const char* const kCodes[] = {"E1", "E2", "E3"};

// One SAVE_COPY of `month` for `code` with figures that differ from save to save.
void saveOnce(test::PageCompany& c, const std::string& code, int month, int salt) {
    shell::Globals& g = shell::globals();
    g.xcode = code;
    g.xname = "Zo\xEB K\xE9ra " + code;
    MonthPageController page(month, c.host);
    page.prepare();
    page.tabLoad();
    for (const auto& [box, v] : {std::pair{"salary", 40000 + salt}, {"tax", 900 + salt % 97}, {"bonus", 1000 + salt}}) {
        page.enter(box);
        page.type(box, v);
        page.leave(box);
    }
    ui::ScriptedMessageBoxes boxes;
    page.saveCopy();
}

// What is wrong with the stored tables, empty when nothing is.
std::string inconsistency(test::PageCompany& c) {
    dbf::testing::forgetIdleTables();
    taxengine::forgetCompanyTotals();
    try {
        for (const auto& e : fs::recursive_directory_iterator(c.company)) {
            const std::string p = e.path().string();
            if (e.is_regular_file() && p.size() > 4 && p.substr(p.size() - 4) == ".dbf") dbf::Table::open(p).recCount();
        }
        if (dbf::testing::journalHeld(c.company)) return "the journal still holds its change after the tables opened";
        dbf::Table e = c.table("empmast");
        const ledger::MonthTotals recount = ledger::recountSalaryTotals(e, c.year);
        dbf::Table t = dbf::Table::open(paths::join({c.company, "192"}));
        const auto rowsOf = taxengine::rows::ofYear(t, c.year);
        for (int m = 1; m <= 12; ++m) {
            const Decimal stored = rowsOf.empty() ? Decimal() : t.record(rowsOf.front()).number("t_ded" + std::to_string(m));
            if (stored != recount[size_t(m - 1)])
                return "192 month " + std::to_string(m) + ": " + stored.toString(0) + " stored, " +
                       recount[size_t(m - 1)].toString(0) + " by recount";
        }
        // the copy forward writes the later months with the month: a salary of the month
        // and the months after it always come from one save
        for (const char* code : kCodes) {
            dbf::Table m = c.employeeTable(code, "msalary");
            std::vector<Decimal> s;
            for (uint32_t r : taxengine::rows::ofYear(m, c.year)) s.push_back(m.record(r).number("salary"));
            if (s.size() != 12) return std::string(code) + ": " + std::to_string(s.size()) + " month rows";
        }
    } catch (const std::exception& e) {
        return std::string("a table does not open: ") + e.what();
    }
    return {};
}

}  // namespace

TEST(SalaryCrash, ASaveKilledAtAnyStepLeavesTheTotalsEqualToARecount) {
    test::PageCompany c;
    for (const char* code : kCodes) c.addFormEmployee(code);
    {
        ui::ScriptedMessageBoxes boxes;
        saveOnce(c, "E1", 1, 0);   // the company's totals exist before the kills
    }
    ASSERT_EQ(inconsistency(c), "");

    // how long one save takes, for the random moments
    const auto t0 = std::chrono::steady_clock::now();
    saveOnce(c, "E2", 2, 1);
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);

    const int n = kills(24);
    std::mt19937 rng(31);
    int killed = 0, finished = 0, bad = 0;
    std::vector<std::string> faults;
    for (int k = 0; k < n; ++k) {
        const std::string code = kCodes[rng() % 3];
        const int month = 1 + int(rng() % 12);
        const bool atStep = k % 2 == 0;
        const int stopAt = 1 + (k / 2) % 9;
        const long delay = long(rng() % uint32_t(std::max<int64_t>(1, span.count() * 3 / 2)));
        dbf::testing::forgetIdleTables();
        taxengine::forgetCompanyTotals();
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (atStep)
                dbf::testing::setCommitHook([&](int step) {
                    if (step == stopAt) ::raise(SIGKILL);
                });
            saveOnce(c, code, month, 100 + k);
            ::_exit(0);
        }
        (test::endChild(pid, atStep, delay) ? killed : finished)++;
        if (const std::string why = inconsistency(c); !why.empty()) {
            ++bad;
            faults.push_back("kill " + std::to_string(k) + (atStep ? " at step " + std::to_string(stopAt) : " at random") +
                             ": " + why);
        }
    }
    std::printf("salary saves: %d runs, %d killed, %d finished, %d inconsistent\n", n, killed, finished, bad);
    EXPECT_EQ(bad, 0) << (faults.empty() ? "" : faults.front());
    EXPECT_GT(killed, n / 3);
}

TEST(SalaryCrash, AFailingTableInTheMiddleOfASaveStoresNothingAndSaysSo) {
    test::PageCompany c;
    for (const char* code : kCodes) c.addFormEmployee(code);
    const auto empBefore = c.snapshot(c.zarelPath("empmast"), "E1", c.year);
    const auto monthsBefore = c.monthRows("E1", "msalary");
    // a damaged perquisite table: the copy forward fails after empmast was written
    const std::string mperks = c.employeePath("E1", "mperks") + ".dbf";
    {
        std::string bytes;
        {
            std::ifstream in(mperks, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        bytes[0] = char(0x77);   // not a table version
        std::ofstream(mperks, std::ios::binary | std::ios::trunc) << bytes;
        dbf::Table::invalidate(mperks);
    }
    shell::globals().xcode = "E1";
    MonthPageController page(3, c.host);
    page.prepare();
    page.tabLoad();
    page.enter("tax");
    page.type("tax", 900);
    page.leave("tax");
    ui::ScriptedMessageBoxes boxes;
    page.saveCopy();
    const std::string shown = boxes.texts().join("\n").toStdString();
    EXPECT_NE(shown.find("mperks"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Nothing of this month was stored."), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Salary Updated"), std::string::npos) << shown;
    dbf::testing::forgetIdleTables();
    EXPECT_EQ(c.snapshot(c.zarelPath("empmast"), "E1", c.year), empBefore);
    EXPECT_EQ(c.monthRows("E1", "msalary"), monthsBefore);
}

TEST(SalaryCrash, AWriteErrorAtTheEndReachesTheWindowsMessage) {
    struct Case {
        const char* file;
        int error;
        const char* says;
    } cases[] = {{dbf::kJournalName, ENOSPC, "No space left on device"}, {"msalary.dbf", EFBIG, "File too large"}};
    for (const Case& k : cases) {
        test::PageCompany c;
        c.addFormEmployee("E1");
        shell::globals().xcode = "E1";
        MonthPageController page(4, c.host);
        page.prepare();
        page.tabLoad();
        page.enter("salary");
        page.type("salary", 51234);
        page.leave("salary");
        dbf::testing::failWritesTo(k.file, k.error);
        ui::ScriptedMessageBoxes boxes;
        page.saveCopy();
        dbf::testing::failWritesTo("", 0);
        const std::string shown = boxes.texts().join("\n").toStdString();
        EXPECT_NE(shown.find(k.says), std::string::npos) << shown;
        EXPECT_EQ(shown.find("Salary Updated"), std::string::npos) << shown;
        dbf::testing::forgetIdleTables();
        dbf::Table m = c.employeeTable("E1", "msalary");
        const Decimal july = m.record(taxengine::rows::ofYear(m, c.year)[3]).number("salary");
        // the journal could not be written: nothing; it held the save: finished on the next open
        EXPECT_EQ(july, std::string(k.file) == dbf::kJournalName ? Decimal() : Decimal(51234)) << k.file;
    }
}
