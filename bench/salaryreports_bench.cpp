// Speed of the salary slips of one month and of the year salary statements for every
// employee of the generated company of 5,000 employees, and of one of 10,000: each
// takes at most 3 times reading once the rows it prints, and the doubled company at
// most doubles the time plus 20 % (the year's employee rows are read once a run, not
// once an employee).
//
// The employees' own salary rows are those the tax engine leaves after a batch over
// the year. Every run starts with nothing of the company cached, as after a start of
// the program. The data lie in the temporary folder on disk: the machine's memory is
// shared by other runs.
#include <unistd.h>

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "company_gen.h"
#include "platform/launch/launch.h"
#include "salaryreports/salslip.h"
#include "salaryreports/salstatement.h"
#include "taxengine/recompute.h"
#include "bench_context.h"

namespace fs = std::filesystem;
using namespace tav;
using benchgen::kCode;
using benchgen::kYear;
using benchgen::median;
using benchgen::timed;

namespace {

constexpr int kRepeats = 3;
const benchgen::ReadSet kSlipRows{{"company"}, {}, {"assessee", "empmast"}, {"salary", "msalary", "o_all"}};
const benchgen::ReadSet kStatementRows{{}, {}, {"assessee", "empmast"}, {"salary", "msalary", "o_all", "mperks"}};

int failures = 0;
const ui::Ask kAsk = [](const std::string& text, int) {
    if (failures++ < 3) std::printf("    message: %s\n", text.c_str());
    return ui::answer::Ok;
};

double readOnce(benchgen::Company& c, const std::string& root, const benchgen::ReadSet& set) {
    c.forget();
    uint64_t fields = 0;
    const double t = timed([&] { fields = benchgen::readTables(root, set); });
    if (fields == 0) std::printf("    (nothing read)\n");
    return t;
}

template <class Run>
double run(benchgen::Company& c, Run report) {
    c.forget();
    c.select();
    return timed(report);
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication app(argc, argv);
    // another size for a quicker look: tav_bench_salaryreports 1000
    const int kEmployees = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5000;
    launch::RecordingLauncher launcher;
    launch::setLauncher(&launcher);
    const fs::path dir = fs::temp_directory_path() / ("tav-bench-salaryreports-" + std::to_string(::getpid()));
    struct Pair {
        std::string apps[2];
        benchgen::Company small, large;
        benchgen::Company* companies[2];
    } pair{{(dir / "small").string(), (dir / "large").string()},
           benchgen::Company((dir / "small").string(), {kEmployees, 0, 0, true}),
           benchgen::Company((dir / "large").string(), {2 * kEmployees, 0, 0, true}),
           {}};
    pair.companies[0] = &pair.small;
    pair.companies[1] = &pair.large;
    for (int k = 0; k < 2; ++k) {
        const double g = timed([&] { pair.companies[k]->generate(); });
        std::printf("  generated %d employees in %.2f s\n", (k + 1) * kEmployees, g);
        benchgen::addWorkingTags(pair.apps[k]);
    }
    std::vector<std::string> codes[2];
    for (int k = 0; k < 2; ++k) {
        pair.companies[k]->select();
        const double engine = timed([&] { taxengine::recomputeAll(pair.apps[k], kCode, kYear, 9); });
        std::printf("    the tax engine over the year: %.2f s\n", engine);
        certificates::PickList list = certificates::PickList::ofYear(benchgen::companyContext(pair.apps[k]));
        list.setAll(true);
        codes[k] = list.markedCodes();
    }
    // the two companies in turns, so that both see the same load of the machine
    std::vector<double> slipReads[2], slips[2], statementReads[2], statements[2];
    salaryreports::RunResult slip[2], statement[2];
    intmax_t slipBytes[2] = {-1, -1}, statementBytes[2] = {-1, -1};
    for (int i = 0; i < kRepeats; ++i)
        for (int k = 0; k < 2; ++k) {
            benchgen::Company& c = *pair.companies[k];
            const salaryreports::Context ctx = benchgen::companyContext(pair.apps[k]);
            slipReads[k].push_back(readOnce(c, pair.apps[k], kSlipRows));
            slips[k].push_back(run(c, [&] { slip[k] = salaryreports::saldet(ctx, codes[k], 12, nullptr, kAsk); }));
            if (slip[k].ran) slipBytes[k] = intmax_t(fs::file_size(slip[k].output));
            statementReads[k].push_back(readOnce(c, pair.apps[k], kStatementRows));
            statements[k].push_back(
                run(c, [&] { statement[k] = salaryreports::sal_det(ctx, codes[k], nullptr, kAsk); }));
            if (statement[k].ran) statementBytes[k] = intmax_t(fs::file_size(statement[k].output));
        }
    double sr[2], s[2], tr[2], t[2];
    for (int k = 0; k < 2; ++k) {
        sr[k] = median(slipReads[k]);
        s[k] = median(slips[k]);
        tr[k] = median(statementReads[k]);
        t[k] = median(statements[k]);
        std::printf("  %d employees: slips (%d) %.3f s, their rows read once %.3f s; statements (%d) %.3f s, their "
                    "rows read once %.3f s; report sizes %jd and %jd bytes\n",
                    (k + 1) * kEmployees, slip[k].printed, s[k], sr[k], statement[k].printed, t[k], tr[k],
                    slipBytes[k], statementBytes[k]);
    }
    launch::setLauncher(nullptr);
    fs::remove_all(dir);
    const double slipRatio = s[0] / sr[0], statementRatio = t[0] / tr[0];
    const double slipGrowth = s[1] / s[0], statementGrowth = t[1] / t[0];
    std::printf("Salary slips of a month / their rows read once: %.2f (target 3)\n", slipRatio);
    std::printf("Year salary statements / their rows read once: %.2f (target 3)\n", statementRatio);
    std::printf("Salary slips, %d employees / %d: %.2f (target 2.2; reading once: %.2f)\n", 2 * kEmployees,
                kEmployees, slipGrowth, sr[1] / sr[0]);
    std::printf("Year salary statements, %d employees / %d: %.2f (target 2.2; reading once: %.2f)\n",
                2 * kEmployees, kEmployees, statementGrowth, tr[1] / tr[0]);
    const bool ok = failures == 0 && slip[0].ran && statement[0].ran && slipRatio <= 3 && statementRatio <= 3 &&
                    slipGrowth <= 2.2 && statementGrowth <= 2.2;
    return ok ? 0 : 1;
}
