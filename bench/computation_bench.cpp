// Speed of the text computation sheets for every employee of the generated company
// of 5,000 employees, and of one of 10,000: all the sheets (each employee recomputed,
// then laid out, into the report file and its copy) take at most 1.5 times the
// engine's recompute of the same employees alone, and the doubled company at most
// doubles the time plus 20 % (each sheet finds the person's other codes through one
// index, without comparing every pair of employees).
//
// Both timings start with nothing of the company cached, as after a start of the
// program, and both run over employees the engine has already brought up to date
// once, as a company that is in use. The data lie on /dev/shm when the machine has it.
#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "company_gen.h"
#include "computation/comptext.h"
#include "platform/launch/launch.h"
#include "taxengine/recompute.h"
#include "bench_context.h"

using namespace tav;
using benchgen::Company;
using benchgen::kCode;
using benchgen::kYear;
using benchgen::median;
using benchgen::timed;
namespace fs = std::filesystem;

namespace {

constexpr int kEmployees = 5000;
constexpr int kRepeats = 3;
constexpr int kXcat = 9;

int failures = 0;
const ui::Ask kAsk = [](const std::string& text, int) {
    std::printf("    message: %.200s\n", text.c_str());
    ++failures;
    return ui::answer::Ok;
};

// The baseline: the engine's recompute (`setmonth` then `ctax`) of each employee.
double engineAlone(Company& c, const std::string& root, const std::vector<std::string>& codes) {
    c.forget();
    c.select();
    return timed([&] {
        for (const std::string& code : codes) {
            taxengine::Run run = taxengine::runFor(root + "/", kCode, kYear, code);
            run.xcat = kXcat;
            taxengine::recompute(run);
        }
    });
}

double sheets(Company& c, const std::string& root, const std::vector<std::string>& codes, computation::RunResult* r) {
    c.forget();
    c.select();
    return timed([&] { *r = computation::comput(benchgen::companyContext(root), codes, kXcat, nullptr, kAsk); });
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication app(argc, argv);
    // a smaller company may be asked for, to look into the run with a profiler
    const int employees = argc > 1 ? std::max(1, std::atoi(argv[1])) : kEmployees;
    launch::RecordingLauncher launcher;
    launch::setLauncher(&launcher);
    benchgen::CompanyPair pair("tav-bench-comput", employees);
    benchgen::generateWorking(pair);
    std::vector<std::string> codes[2];
    for (int k = 0; k < 2; ++k) {
        pair.companies[k]->select();
        // the first recompute after generation stores the salary income the pick list asks for
        const double settle = timed([&] { taxengine::recomputeAll(pair.apps[k], kCode, kYear, kXcat); });
        certificates::PickList list = certificates::PickList::ofYear(benchgen::companyContext(pair.apps[k]));
        list.setAll(true);
        codes[k] = list.markedCodes();
        std::printf("  the tax engine over the year %.2f s; %zu employees picked\n", settle, codes[k].size());
    }
    std::vector<double> engines[2], runs[2];
    computation::RunResult result[2];
    // the two companies in turns, so that both see the same load of the machine
    for (int i = 0; i < kRepeats; ++i)
        for (int k = 0; k < 2; ++k) {
            engines[k].push_back(engineAlone(*pair.companies[k], pair.apps[k], codes[k]));
            runs[k].push_back(sheets(*pair.companies[k], pair.apps[k], codes[k], &result[k]));
        }
    double engine[2], sheet[2];
    for (int k = 0; k < 2; ++k) {
        engine[k] = median(engines[k]);
        sheet[k] = median(runs[k]);
        std::printf("  %d employees: recompute alone %.2f s, sheets %.2f s (%d sheets, %s, %jd bytes)\n",
                    (k + 1) * employees, engine[k], sheet[k], result[k].sheets, result[k].ran ? "shown" : "NOT SHOWN",
                    result[k].ran ? intmax_t(fs::file_size(result[k].output)) : intmax_t(-1));
    }
    launch::setLauncher(nullptr);
    const double ratio = sheet[0] / engine[0], growth = sheet[1] / sheet[0];
    std::printf("Computation sheets / recompute alone: %.2f (target 1.5)\n", ratio);
    std::printf("Computation sheets, 10,000 employees / 5,000: %.2f (target 2.2; recompute alone: %.2f)\n", growth,
                engine[1] / engine[0]);
    const bool ok = failures == 0 && result[0].ran && result[1].ran && ratio <= 1.5 && growth <= 2.2;
    return ok ? 0 : 1;
}
