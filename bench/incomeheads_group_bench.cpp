// What storing each income-head save whole costs: one save of each window (a property
// added with the year's figures; an interest item with its list total and the summary
// in assessee; another employer; an advance-tax payment with its buckets; a Form 16A
// credit; the landlords on the own row) on a generated company of 10,000 employees,
// through its write group and journal, and the same save written straight to the
// tables with each table synced as a durable single-table save is, in turns. Once on
// /dev/shm (memory) and once on the disk of the build tree.
//   tav_bench_incomeheads_group [folder on the disk]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "company_gen.h"
#include "incomeheads/houseprop.h"
#include "incomeheads/landlord.h"
#include "incomeheads/ndeposit.h"
#include "incomeheads/othemp.h"
#include "incomeheads/otsources.h"
#include "incomeheads/tds16a.h"
#include "platform/dbf/writegroup.h"

namespace fs = std::filesystem;
using namespace tav;
using benchgen::Company;
using benchgen::kCode;
using benchgen::kYear;
using benchgen::timed;

namespace {

constexpr int kEmployees = 10000;
constexpr int kSamples = 21;

taxengine::Run runOf(const std::string& app, const std::string& code) {
    taxengine::Run run = taxengine::runFor(app, kCode, kYear, code);
    run.xcat = 9;
    return run;
}

struct Window {
    const char* name;
    // opens what the window opens (not timed), then returns the save to time
    std::function<std::function<void()>(const std::string& app, const std::string& code, int salt)> prepare;
};

incomeheads::HouseEntry property(int salt) {
    incomeheads::HouseEntry e;
    e.p_desc1 = "Flat " + std::to_string(salt) + ", Caf\xE9 Lane";
    e.letout = true;
    e.actualrent = std::to_string(240000 + salt);
    e.prop_tax = "12000";
    e.p_interest = "90000";
    e.nlender[0] = "State Bank";
    e.plender[0] = "AAACS1234F";
    return e;
}

const std::vector<Window>& windows() {
    using namespace incomeheads;
    static const std::vector<Window> w = {
        {"house property",
         [](const std::string& app, const std::string& code, int salt) -> std::function<void()> {
             auto h = std::make_shared<HouseProp>(runOf(app, code));
             if (h->open()) std::abort();
             const int serial = h->newSerial();
             return [h, serial, salt] { h->save(1, property(salt), 0, serial); };
         }},
        {"other sources",
         [](const std::string& app, const std::string& code, int salt) -> std::function<void()> {
             auto o = std::make_shared<OtherSources>(runOf(app, code));
             if (o->open()) std::abort();
             return [o, salt] {
                 OtEntry e;
                 e.particulars = "Savings bank";
                 e.kind = 6;
                 e.amount = std::to_string(18000 + salt);
                 o->add(OtList::Interest, e);
             };
         }},
        {"other employers",
         [](const std::string& app, const std::string& code, int salt) -> std::function<void()> {
             auto o = std::make_shared<OtherEmployers>(runOf(app, code));
             if (o->open()) std::abort();
             return [o, salt] {
                 OtherEmployer e;
                 e.name = "Fa\xE7" "ade Trading";
                 e.salary = e.total = Decimal(300000 + salt);
                 e.tds = Decimal(9000);
                 o->add(e);
             };
         }},
        {"tax deposits",
         [](const std::string& app, const std::string& code, int salt) -> std::function<void()> {
             auto d = std::make_shared<TaxDeposits>(runOf(app, code), 1);
             if (d->open()) std::abort();
             return [d, salt] {
                 Deposit p;
                 p.bank = "State Bank Of India";
                 p.bsr = "0510308";
                 p.date = dbf::Date(2025, 9, 12);
                 p.amount = Decimal(20000 + salt);
                 d->add(p);
             };
         }},
        {"other credits",
         [](const std::string& app, const std::string& code, int salt) -> std::function<void()> {
             auto o = std::make_shared<OtherCredits>(runOf(app, code));
             if (o->open()) std::abort();
             return [o, salt] {
                 Credit c;
                 c.tan = "MUMA12345B";
                 c.name = "Soci\xE9t\xE9 Bank";
                 c.amount = c.claim = Decimal(80000 + salt);
                 c.date = dbf::Date(2025, 11, 3);
                 c.tds = Decimal(8000);
                 o->add(c);
             };
         }},
        {"landlords",
         [](const std::string& app, const std::string& code, int salt) -> std::function<void()> {
             return [app, code, salt] {
                 Landlords l;
                 l.name[0] = "Sm\xEEta R\xE3o " + std::to_string(salt);
                 l.pan[0] = "ABCPR1234F";
                 storeLandlords(runOf(app, code), l);
             };
         }},
    };
    return w;
}

// The ratios of the saves with and without their group in one company; true when
// each stays within `limit`.
bool measure(Company& c, const std::string& app, const char* where, double limit) {
    c.select();
    std::mt19937 pick(55);
    bool ok = true;
    for (const Window& w : windows()) {
        std::vector<double> with, without;
        for (int s = 0; s < kSamples; ++s) {
            const std::string code = benchgen::numbered("E", int(pick() % kEmployees), 4);
            shell::globals().xcode = code;
            // the employee's tables read first, so that neither of the pair pays for reading them
            w.prepare(app, code, 0)();
            for (bool journal : {s % 2 == 0, s % 2 != 0}) {
                dbf::testing::useJournal(journal);
                dbf::testing::syncUngroupedWrites(!journal);
                const std::function<void()> save = w.prepare(app, code, 1 + s * 2 + (journal ? 0 : 1));
                (journal ? with : without).push_back(timed(save));
            }
            dbf::testing::useJournal(true);
            dbf::testing::syncUngroupedWrites(false);
        }
        const double j = benchgen::median(with), nj = benchgen::median(without);
        std::printf("  %s, %s: with its group %.2f ms, straight and synced %.2f ms, ratio %.2f (at most %.1f)\n", where,
                    w.name, j * 1e3, nj * 1e3, j / nj, limit);
        ok &= j / nj <= limit;
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::string run = "tav_incomeheads_group_bench_" + std::to_string(::getpid());
    const fs::path memory = (fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path()) / run;
    const fs::path disk = (argc > 1 ? fs::path(argv[1]) : fs::absolute(argv[0]).parent_path()) / run;
    bool ok = true;
    for (const auto& [where, root, limit] : {std::tuple{"memory", memory, 1.3}, std::tuple{"disk", disk, 1.5}}) {
        fs::remove_all(root);
        const std::string app = (root / "app").string();
        Company c(app, {kEmployees, 0, 0, true});
        const double g = timed([&] { c.generate(); });
        benchgen::addWorkingTags(app);
        std::printf("  %s: generated %d employees in %.2f s below %s\n", where, kEmployees, g, root.c_str());
        ok &= measure(c, app, where, limit);
        dbf::testing::forgetIdleTables();
        fs::remove_all(root);
    }
    return ok ? 0 : 1;
}
