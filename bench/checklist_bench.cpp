// Speed of the salary checklist over the generated company of 5,000 employees and one
// of 10,000: building the checklist up to the browse, and the workbook, each take at
// most 3 times reading once the tables they read, and the doubled company at most
// doubles the time plus 20 %.
//
// The employees' annual rows are those the tax engine leaves after a batch over the
// year. Every run starts with nothing of the company cached, as after a start of the
// program. The data lie on /dev/shm when the machine has it.
#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "company_gen.h"
#include "platform/launch/launch.h"
#include "salaryreports/checklist_sheet.h"
#include "taxengine/recompute.h"
#include "bench_context.h"

namespace fs = std::filesystem;
using namespace tav;
using benchgen::Company;
using benchgen::kCode;
using benchgen::kYear;
using benchgen::median;
using benchgen::timed;

namespace {

constexpr int kEmployees = 5000;
constexpr int kRepeats = 3;
const benchgen::ReadSet kRead{{}, {}, {"assessee", "empmast"}, {"salary", "mperks", "housepro", "ded_us80"}};

int failures = 0;
const ui::Ask kAsk = [](const std::string& text, int) {
    std::printf("    message: %s\n", text.c_str());
    ++failures;
    return ui::answer::Ok;
};

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    launch::RecordingLauncher launcher;
    launch::setLauncher(&launcher);
    benchgen::CompanyPair pair("tav_checklist_bench", kEmployees);
    benchgen::generateWorking(pair);
    // the stored figures a company has after a batch of the tax engine over the year
    for (int k = 0; k < 2; ++k) {
        pair.companies[k]->select();
        const double engine = timed([&] { taxengine::recomputeAll(pair.apps[k], kCode, kYear, 9); });
        std::printf("  the tax engine over the year: %.2f s\n", engine);
    }

    std::vector<double> reads[2], screens[2], books[2];
    size_t listed[2] = {0, 0};
    bool saved[2] = {false, false};
    // the two companies in turns, so that both see the same load of the machine
    for (int i = 0; i < kRepeats; ++i)
        for (int k = 0; k < 2; ++k) {
            Company& c = *pair.companies[k];
            const std::string& root = pair.apps[k];
            c.forget();
            reads[k].push_back(timed([&] { benchgen::readTables(root, kRead); }));
            c.forget();
            c.select();
            screens[k].push_back(timed([&] {
                const auto list = salaryreports::buildChecklist(benchgen::companyContext(root), salaryreports::ChecklistRun::Screen, kAsk);
                listed[k] = list ? list->rows.size() : 0;
            }));
            c.forget();
            books[k].push_back(timed([&] { saved[k] = salaryreports::esaltax(benchgen::companyContext(root), kAsk).ran; }));
        }
    double read[2], screen[2], book[2];
    for (int k = 0; k < 2; ++k) {
        read[k] = median(reads[k]);
        screen[k] = median(screens[k]);
        book[k] = median(books[k]);
        std::printf("  %d employees (%zu listed): read the tables once %.3f s, checklist to the browse %.3f s, "
                    "workbook %.3f s (%s)\n",
                    (k + 1) * kEmployees, listed[k], read[k], screen[k], book[k], saved[k] ? "saved" : "NOT SAVED");
    }
    launch::setLauncher(nullptr);
    const double screenRatio = screen[0] / read[0], bookRatio = book[0] / read[0];
    const double screenGrowth = screen[1] / screen[0], bookGrowth = book[1] / book[0];
    std::printf("Salary checklist to the browse / read once: %.2f (target 3)\n", screenRatio);
    std::printf("Salary checklist workbook / read once: %.2f (target 3)\n", bookRatio);
    std::printf("Salary checklist to the browse, 10,000 employees / 5,000: %.2f (target 2.2; reading once: %.2f)\n",
                screenGrowth, read[1] / read[0]);
    std::printf("Salary checklist workbook, 10,000 employees / 5,000: %.2f (target 2.2)\n", bookGrowth);
    const bool ok = failures == 0 && saved[0] && listed[0] > 0 && screenRatio <= 3 && bookRatio <= 3 &&
                    screenGrowth <= 2.2 && bookGrowth <= 2.2;
    return ok ? 0 : 1;
}
