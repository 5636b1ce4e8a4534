// Speed of the computation workbook for every employee of the generated company of
// 5,000 employees (Select All in the Computation window), and of one of 10,000: the
// run, the saved workbook included, takes at most 1.5 times the engine's recompute
// of the same employees alone (the run reruns each of them first), and the doubled
// company at most doubles the time plus 20 %.
//
// Each measurement starts with nothing of the company cached, the two companies in
// turns, several rounds (medians). The data lie on /dev/shm when the machine has it.
#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "company_gen.h"
#include "computation/ecomput.h"
#include "platform/launch/launch.h"
#include "taxengine/recompute.h"
#include "bench_context.h"

namespace fs = std::filesystem;
using namespace tav;
using benchgen::kCode;
using benchgen::kYear;
using benchgen::median;
using benchgen::timed;

namespace {

constexpr int kEmployees = 5000;
constexpr int kRounds = 3;

int messages = 0;
const ui::Ask kAsk = [](const std::string& text, int) {
    if (messages++ < 3) std::printf("    message: %s\n", text.c_str());
    return ui::answer::Ok;
};

// The baseline: the engine's recompute of each employee, as the run reruns them.
double recomputeAlone(benchgen::Company& c, const std::string& root, const std::vector<std::string>& codes) {
    c.forget();
    c.select();
    return timed([&] {
        for (const std::string& code : codes) {
            taxengine::Run run = taxengine::runFor(root + "/", kCode, kYear, code);
            run.xcat = 9;
            taxengine::recompute(run);
        }
    });
}

double workbook(benchgen::Company& c, const std::string& root, const std::vector<std::string>& codes,
                computation::WorkbookRun* out) {
    c.forget();
    c.select();
    return timed([&] { *out = computation::ecomput(benchgen::companyContext(root), codes, 9, kAsk); });
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication app(argc, argv);
    // a smaller company may be asked for, to look into the run with a profiler
    const int employees = argc > 1 ? std::max(1, std::atoi(argv[1])) : kEmployees;
    launch::RecordingLauncher launcher;
    launch::setLauncher(&launcher);
    benchgen::CompanyPair pair("tav-bench-compxl", employees);
    benchgen::generateWorking(pair);
    std::vector<std::string> codes[2];
    for (int k = 0; k < 2; ++k) {
        pair.companies[k]->select();
        // the first recompute brings the stored rows to what every later one leaves,
        // and gives the employees the salary the pick list shows them by
        taxengine::recomputeAll(pair.apps[k], kCode, kYear, 9);
        certificates::PickList list = certificates::PickList::ofYear(benchgen::companyContext(pair.apps[k]));
        list.setAll(true);
        codes[k] = list.markedCodes();
    }
    std::vector<double> engine[2], book[2];
    computation::WorkbookRun run[2];
    for (int i = 0; i < kRounds; ++i)
        for (int k = 0; k < 2; ++k) {
            engine[k].push_back(recomputeAlone(*pair.companies[k], pair.apps[k], codes[k]));
            book[k].push_back(workbook(*pair.companies[k], pair.apps[k], codes[k], &run[k]));
        }
    double e[2], w[2];
    for (int k = 0; k < 2; ++k) {
        e[k] = median(engine[k]);
        w[k] = median(book[k]);
        std::printf("  %d employees (%zu picked): recompute alone %.3f s, workbook %.3f s (%d blocks, %d sheets, %jd bytes)\n",
                    (k + 1) * employees, codes[k].size(), e[k], w[k], run[k].blocks, run[k].sheets,
                    run[k].saved ? intmax_t(fs::file_size(run[k].output)) : intmax_t(-1));
    }
    launch::setLauncher(nullptr);
    const double ratio = w[0] / e[0], growth = w[1] / w[0];
    std::printf("computation workbook / recompute alone: %.2f (target 1.5)\n", ratio);
    std::printf("computation workbook, 10,000 employees / 5,000: %.2f (target 2.2; recompute alone: %.2f)\n", growth,
                e[1] / e[0]);
    const bool ok = run[0].saved && run[1].saved && ratio <= 1.5 && growth <= 2.2;
    return ok ? 0 : 1;
}
