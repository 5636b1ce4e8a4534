// Speed of one SAVE_COPY of a month page on a generated company of 5,000 employees
// and on one twice as large, in the same run: the month stored and carried into the
// later months, the roll-up with the engine, the panel's engine run and the company's
// monthly totals. The totals follow the employee's own change, so one save costs the
// same in both companies.
//
// The data lie on /dev/shm when the machine has it (see company_bench.cpp); the
// journal's cost is measured there and on the disk of the build tree, where each sync
// of a file waits for the disk.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "company_gen.h"
#include "platform/dbf/writegroup.h"
#include "platform/ui/messagebox.h"
#include "salaryform/monthpage.h"
#include "salaryform/monthsave.h"
#include "taxengine/rollup.h"
#include "taxengine/engine.h"

namespace fs = std::filesystem;
using namespace tav;
using benchgen::Company;
using benchgen::kCode;
using benchgen::kYear;
using benchgen::timed;

namespace {

constexpr int kEmployees = 5000;
constexpr int kSamples = 31;

// The form around the page: the panel's refresh runs the engine once more.
class PanelHost : public salaryform::MonthPageHost {
public:
    void setCaption(const QString&) override {}
    void refreshAfterSave() override {
        const shell::Globals& g = shell::globals();
        taxengine::Run run = taxengine::runFor(g.xwdir, g.xccode, g.xyear, g.xcode);
        taxengine::ctax(run);
    }
    void setFormEnabled(bool) override {}
};

void addTags(const std::string& root) {
    const std::string zarel = root + "/" + kCode + "/zarel";
    for (const char* t : {"assessee", "empmast"})
        schema::buildTags(schema::table(t, schema::Folder::Zarel), zarel + "/" + t);
    for (const char* t : {"192", "dep_adj", "sdep_adj", "dp_trans"})
        schema::buildTags(schema::table(t, schema::Folder::Company), root + "/" + kCode + "/" + t);
}

struct Sample {
    double first, again, store, rollup, engine;
};

Sample saveCopyOnce(Company& c, const std::string& code, int month, int bonus) {
    c.select();
    shell::Globals& g = shell::globals();
    g.xcode = code;
    g.xname = "Bench " + code;
    g.msalshow = true;
    g.xcat = 9;
    PanelHost host;
    salaryform::MonthPageController page(month, host);
    page.prepare();
    page.tabLoad();
    page.enter("bonus");
    page.type("bonus", bonus);
    page.leave("bonus");
    Sample s{};
    s.first = timed([&] { page.saveCopy(); });
    s.again = timed([&] { page.saveCopy(); });
    // the parts of one save, on tables already read
    taxengine::Run run = taxengine::runFor(g.xwdir, g.xccode, g.xyear, code);
    run.xcat = 9;
    s.store = timed([&] { salaryform::storeMonth(run, month, page.boxes(), page.pfType(), true); });
    s.rollup = timed([&] { taxengine::setmonth(run); });
    s.engine = timed([&] { taxengine::ctax(run); });
    return s;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The same save written through its journal and straight to the tables, in turns, on
// the company `c` of `employees`; the medians with and without. Straight to the
// tables, each table syncs what it wrote, as a durable save of one table does. Each of
// the pair stores a bonus of its own, so that the second is not a save of figures
// already stored (which writes less).
std::pair<double, double> journalPair(Company& c, int employees, uint32_t seed) {
    std::vector<double> with, without;
    std::mt19937 turn(seed);
    for (int s = 0; s < kSamples; ++s) {
        const std::string code = benchgen::employeeCode(int(turn() % unsigned(employees)));
        const int month = 1 + int(turn() % 12);
        // the employee's tables read first, so that neither of the pair pays for reading them
        saveCopyOnce(c, code, month, 2002 + month);
        for (bool journal : {s % 2 == 0, s % 2 != 0}) {
            dbf::testing::useJournal(journal);
            dbf::testing::syncUngroupedWrites(!journal);
            const int bonus = 2000 + month + (journal ? 0 : 1);
            (journal ? with : without).push_back(saveCopyOnce(c, code, month, bonus).first);
        }
    }
    dbf::testing::useJournal(true);
    dbf::testing::syncUngroupedWrites(false);
    return {median(with), median(without)};
}

}  // namespace

// A smaller company may be named for a quick look: tav_bench_salaryform [employees]
int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int employees = argc > 1 ? std::max(10, std::atoi(argv[1])) : kEmployees;
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    const fs::path root = base / ("tav_salaryform_bench_" + std::to_string(::getpid()));
    fs::remove_all(root);
    const std::string apps[] = {(root / "small").string(), (root / "large").string()};
    Company small(apps[0], {employees, 0, 0, true});
    Company large(apps[1], {2 * employees, 0, 0, true});
    Company* const companies[] = {&small, &large};
    for (int k = 0; k < 2; ++k) {
        const double g = timed([&] { companies[k]->generate(); });
        std::printf("  generated %d employees in %.2f s\n", companies[k]->salaries().employees, g);
        addTags(apps[k]);
    }
    ui::ScriptedMessageBoxes boxes;   // the confirmations close at once

    // one warm-up save each, as a working session has its tables cached
    for (int k = 0; k < 2; ++k) saveCopyOnce(*companies[k], benchgen::employeeCode(0), 1, 1001);
    std::vector<Sample> one[2];
    std::mt19937 pick(5);
    for (int s = 0; s < kSamples; ++s) {
        const std::string code = benchgen::employeeCode(int(pick() % unsigned(employees)));
        const int month = 1 + int(pick() % 12);
        for (int k = 0; k < 2; ++k) one[k].push_back(saveCopyOnce(*companies[k], code, month, 1000 + month));
    }
    auto of = [&](int k, double Sample::*part) {
        std::vector<double> v;
        for (const Sample& s : one[k]) v.push_back(s.*part);
        return median(v);
    };
    const double a = of(0, &Sample::first), b = of(1, &Sample::first);
    std::printf("  one SAVE_COPY: %.2f ms at %d employees and %.2f ms at %d, ratio %.2f (at most 1.5)\n", a * 1e3,
                employees, b * 1e3, 2 * employees, b / a);
    const std::pair<const char*, double Sample::*> parts[] = {{"the same save again", &Sample::again},
                                                             {"storing the month", &Sample::store},
                                                             {"the roll-up", &Sample::rollup},
                                                             {"the engine", &Sample::engine}};
    for (const auto& [what, part] : parts)
        std::printf("    %s: %.2f ms and %.2f ms, ratio %.2f\n", what, of(0, part) * 1e3, of(1, part) * 1e3,
                    of(1, part) / of(0, part));

    const auto [j, nj] = journalPair(small, employees, 11);
    std::printf("  one SAVE_COPY with its journal: %.2f ms, without: %.2f ms, ratio %.2f (at most 1.3)\n", j * 1e3,
                nj * 1e3, j / nj);

    // the same on the disk of the build tree, where a sync waits for the disk: the small
    // company copied there and made durable once
    const fs::path disk = fs::read_symlink("/proc/self/exe").parent_path() / ("tav_salaryform_bench_disk_" + std::to_string(::getpid()));
    double dj = 0, dnj = 0;
    {
        const double copied = timed([&] {
            fs::remove_all(disk);
            fs::copy(apps[0], disk, fs::copy_options::recursive);
            ::sync();
        });
        dbf::testing::forgetIdleTables();
        Company onDisk(disk.string(), {employees, 0, 0, true});
        std::printf("  on the disk of the build tree (%s, copied in %.1f s):\n", disk.c_str(), copied);
        saveCopyOnce(onDisk, benchgen::employeeCode(0), 1, 1001);
        std::tie(dj, dnj) = journalPair(onDisk, employees, 13);
        std::printf("  one SAVE_COPY with its journal: %.2f ms, without: %.2f ms, ratio %.2f (at most 1.5)\n", dj * 1e3,
                    dnj * 1e3, dj / dnj);
        dbf::testing::forgetIdleTables();
    }
    fs::remove_all(disk);
    fs::remove_all(root);
    return b / a <= 1.5 && j / nj <= 1.3 && dj / dnj <= 1.5 ? 0 : 1;
}
