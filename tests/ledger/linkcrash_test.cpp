// Challan links stay one-to-one: through kills of a child process at each write step
// and at random moments of a link, an unlink and a consolidated link; against a second
// link of a deduction that already has its row; and in housekeeping, which mends a link
// row without its deduction's mark and a mark without its row, and says so.
//
// TAV_CRASH_KILLS sets the number of kills (scripts/crash.sh runs hundreds).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>

#include "company/linkmend.h"
#include "fixtures/qtapp.h"
#include "ledger/link_fixture.h"
#include "platform/dbf/writegroup.h"

using namespace tav;

namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

class LinkCrash : public test::LinkFixture {
protected:
    std::string folder() const { return companyDir().substr(0, companyDir().size() - 1); }
    // Each link row and its deduction's mark as one: what is wrong, empty when nothing.
    std::string disagreement() {
        dbf::testing::forgetIdleTables();
        std::map<std::pair<std::string, std::string>, std::vector<std::string>> rows;   // (section, pdno) -> challans
        dbf::Table adj = dbf::Table::open(companyDir() + "dep_adj");
        for (uint32_t r : adj.rows()) {
            const dbf::RecordView v = adj.record(r);
            if (company::kit::trim(v.text("year")) != kYear) continue;
            rows[{company::kit::trim(v.text("section")), company::kit::trim(v.text("pdno"))}].push_back(
                company::kit::trim(v.text("ddno")));
        }
        size_t marked = 0;
        for (const char* section : {"194C", "194A", "194J"}) {
            dbf::Table t = dbf::Table::open(companyDir() + section);
            for (uint32_t r : t.rows()) {
                const dbf::RecordView v = t.record(r);
                if (company::kit::trim(v.text("year")) != kYear) continue;
                const std::string dno = company::kit::trim(v.text("dno")), ddno = company::kit::trim(v.text("ddno"));
                const auto it = rows.find({section, dno});
                const std::vector<std::string> want = ddno.empty() ? std::vector<std::string>{} : std::vector{ddno};
                const std::vector<std::string> have = it == rows.end() ? std::vector<std::string>{} : it->second;
                if (have != want)
                    return std::string(section) + " " + dno + " marked '" + ddno + "' with " +
                           std::to_string(have.size()) + " link rows";
                if (!ddno.empty()) ++marked;
            }
        }
        if (marked != rows.size()) return std::to_string(rows.size() - marked) + " link rows without a deduction";
        return {};
    }
};

int kills(int fallback) {
    const char* e = std::getenv("TAV_CRASH_KILLS");
    return e ? std::max(1, std::atoi(e)) : fallback;
}

}  // namespace

TEST_F(LinkCrash, LinksKilledAtAnyStepStayOneToOne) {
    ASSERT_EQ(disagreement(), "");
    // the actions in turn: whatever a kill left, the next one is refused or done
    const std::function<void()> actions[] = {
        [] { ledger::linkDeduction(kYear, "194C", "C1", "P6"); },
        [] { ledger::cancelEntry(kYear, "194C", "C1", "P6"); },
        [] { ledger::linkConsolidated(kYear, "194C", "K1", "P6"); },
        [] { ledger::cancelEntry(kYear, "194C", "K1", "P6"); },
        [] { ledger::cancelConsolidated(kYear, "K1"); },
        [] {
            ledger::linkConsolidated(kYear, "194C", "K1", "P5");
            ledger::linkConsolidated(kYear, "194A", "K1", "Q2");
        },
    };
    const auto t0 = std::chrono::steady_clock::now();
    actions[0]();
    actions[1]();
    const long span = long(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count());
    const int n = kills(30);
    std::mt19937 rng(7);
    int killed = 0, bad = 0;
    std::string first;
    for (int k = 0; k < n; ++k) {
        const auto& action = actions[size_t(k) % std::size(actions)];
        const bool atStep = (k / 6) % 2 == 0;
        const int stopAt = 1 + (k / 12) % 6;
        dbf::testing::forgetIdleTables();
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (atStep)
                dbf::testing::setCommitHook([&](int step) {
                    if (step == stopAt) ::raise(SIGKILL);
                });
            action();
            ::_exit(0);
        }
        if (!atStep) {
            const long delay = long(rng() % uint32_t(std::max(1L, span)));
            timespec ts{delay / 1000000, (delay % 1000000) * 1000};
            ::nanosleep(&ts, nullptr);
            ::kill(pid, SIGKILL);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (WIFSIGNALED(status)) ++killed;
        if (const std::string why = disagreement(); !why.empty()) {
            if (!bad++) first = "kill " + std::to_string(k) + ": " + why;
        }
    }
    std::printf("links: %d runs, %d killed, %d inconsistent\n", n, killed, bad);
    EXPECT_EQ(bad, 0) << first;
    EXPECT_GT(killed, n / 4);
}

TEST_F(LinkCrash, ALinkedDeductionIsNotLinkedAgainAndHousekeepingMendsWhatWasLeftHalf) {
    // P2's row to C1 stands while its own mark is gone (a save cut short before the
    // tables could be written together)
    {
        dbf::testing::Arranging arranging;
        dbf::Table t = dbf::Table::open(companyDir() + "194C");
        for (uint32_t r : t.rows())
            if (company::kit::trim(t.record(r).text("dno")) == "P2" && company::kit::trim(t.record(r).text("year")) == kYear)
                ledger::clearLink(t, r, false);
    }
    const ledger::ChallanRefusal again = ledger::linkDeduction(kYear, "194C", "C3", "P2");
    EXPECT_EQ(again.text, "The deduction P2 is already linked to challan C1.");
    EXPECT_EQ(ledger::linkConsolidated(kYear, "194C", "K1", "P2").text,
              "The deduction P2 is already linked to challan C1.");
    EXPECT_EQ(linkRows(), 9);

    // Q1 marked linked to A1 without its row
    {
        dbf::Table adj = dbf::Table::open(companyDir() + "dep_adj");
        for (uint32_t r : adj.rows())
            if (company::kit::trim(adj.record(r).text("pdno")) == "Q1") adj.remove(r);
    }
    const std::vector<std::string> mended = company::mendLinks(folder(), kYear, {"194C", "194A", "194J"});
    EXPECT_EQ(mended, (std::vector<std::string>{
                          "Cleared the link of deduction Q1 of section 194A to challan A1: the challan had no link row for it",
                          "Removed the link of deduction P2 of section 194C to challan C1: the deduction was not marked linked to it"}));
    EXPECT_EQ(disagreement(), "");
    EXPECT_TRUE(company::mendLinks(folder(), kYear, {"194C", "194A", "194J"}).empty());
    // P2 links again, once
    EXPECT_TRUE(ledger::linkDeduction(kYear, "194C", "C1", "P2").ok());
    EXPECT_EQ(fields("194C", "P2").ddno, "C1");
    EXPECT_EQ(linkRows(), 8);
    expectLinksAgree();
}
