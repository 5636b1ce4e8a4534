// Speed of Form 12BA for every employee of the generated company of 5,000 employees,
// and of one of 10,000: the text (written to the report file and its copy) takes at
// most 3 times, the workbook at most 5 times reading once the tables they read, and
// the doubled company at most doubles the time plus 20 % (the person of each
// statement is found without comparing every pair of employees).
//
// The employees' annual rows are those the tax engine leaves after a batch over the
// year. Every run starts with nothing of the company cached, as after a start of the
// program. The data lie on /dev/shm when the machine has it.
#include <unistd.h>

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "certificates/form12ba.h"
#include "company_gen.h"
#include "platform/launch/launch.h"
#include "platform/paths/paths.h"
#include "taxengine/recompute.h"
#include "bench_context.h"

namespace fs = std::filesystem;
using namespace tav;
using benchgen::Company;
using benchgen::kCode;
using benchgen::kYear;
using benchgen::median;
using benchgen::timed;
using dbf::OpenMode;
using dbf::Table;

namespace {

constexpr int kEmployees = 5000;
constexpr int kRepeats = 5;
const benchgen::ReadSet kRead{{"company", "company2"}, {}, {"assessee", "empmast"}, {"salary", "mperks"}};

// The baseline: every table the statements read, opened and each field of each row read.
double readOnce(Company& c, const std::string& root) {
    c.forget();
    uint64_t fields = 0;
    const double t = timed([&] { fields = benchgen::readTables(root, kRead); });
    const double raw = timed([&] { benchgen::readFilesRaw(benchgen::tablesOf(root, kRead)); });
    std::printf("    reading once %.3f s, the files read raw %.3f s\n", t, raw);
    if (fields == 0) std::printf("    (nothing read)\n");
    return t;
}

int failures = 0;
const ui::Ask kAsk = [](const std::string& text, int) {
    std::printf("    message: %s\n", text.c_str());
    ++failures;
    return ui::answer::Ok;
};

double run(Company& c, const std::string& root, const std::vector<std::string>& codes, bool workbook,
           certificates::RunResult* r) {
    c.forget();
    c.select();
    const certificates::Context ctx = benchgen::companyContext(root);
    return timed([&] {
        *r = workbook ? certificates::ef12ba(ctx, codes, kAsk) : certificates::f12ba(ctx, codes, nullptr, kAsk);
    });
}

void make(Company& c, const std::string& root, int employees) {
    std::printf("  generating %d employees ...\n", employees);
    c.generate();
    benchgen::addWorkingTags(root);
    c.select();
    const double engine = timed([&] { taxengine::recomputeAll(root, kCode, kYear, 9); });
    std::printf("    the tax engine over the year: %.2f s\n", engine);
    Table co = Table::open(root + "/company", OpenMode::Exclusive);
    for (uint32_t r : co.rows())
        co.replace(r, {{"cadd1", "1 Fort Street"}, {"cadd5", "MUMBAI"}, {"ccity", "MUMBAI"}, {"tan_no", "MUMB12345C"},
                       {"c_r_person", "R KUMAR"}, {"c_r_design", "DIRECTOR"}, {"c_r_date", dbf::Date(2026, 6, 10)}});
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication app(argc, argv);
    launch::RecordingLauncher launcher;
    launch::setLauncher(&launcher);
    const std::string base = fs::exists("/dev/shm") ? "/dev/shm" : fs::temp_directory_path().string();
    const std::string dir = base + "/tav-bench-12ba-" + std::to_string(::getpid());
    const std::string roots[] = {dir + "/one", dir + "/two"};
    Company small(roots[0], {kEmployees, 0, 0, true});
    Company large(roots[1], {2 * kEmployees, 0, 0, true});
    Company* const companies[] = {&small, &large};
    std::vector<std::string> codes[2];
    for (int k = 0; k < 2; ++k) {
        make(*companies[k], roots[k], (k + 1) * kEmployees);
        certificates::PickList list = certificates::PickList::ofYear(benchgen::companyContext(roots[k]));
        list.setAll(true);
        codes[k] = list.markedCodes();
    }
    // the two companies in turns, so that both see the same load of the machine
    std::vector<double> reads[2], texts[2], books[2];
    certificates::RunResult text[2], book[2];
    for (int i = 0; i < kRepeats; ++i)
        for (int k = 0; k < 2; ++k) {
            reads[k].push_back(readOnce(*companies[k], roots[k]));
            texts[k].push_back(run(*companies[k], roots[k], codes[k], false, &text[k]));
            books[k].push_back(run(*companies[k], roots[k], codes[k], true, &book[k]));
        }
    double read[2], txt[2], wb[2];
    for (int k = 0; k < 2; ++k) {
        read[k] = median(reads[k]);
        txt[k] = median(texts[k]);
        wb[k] = median(books[k]);
        std::printf("  %d employees (%zu statements): read the tables once %.3f s, text %.3f s (%s), workbook %.3f s "
                    "(%jd bytes)\n",
                    (k + 1) * kEmployees, codes[k].size(), read[k], txt[k], text[k].ran ? "shown" : "NOT SHOWN", wb[k],
                    book[k].ran ? intmax_t(fs::file_size(book[k].output)) : intmax_t(-1));
    }
    fs::remove_all(dir);
    launch::setLauncher(nullptr);
    const double textRatio = txt[0] / read[0], bookRatio = wb[0] / read[0];
    const double textGrowth = txt[1] / txt[0], bookGrowth = wb[1] / wb[0];
    std::printf("Form 12BA text / read once: %.2f (target 3)\n", textRatio);
    std::printf("Form 12BA workbook / read once: %.2f (target 5)\n", bookRatio);
    std::printf("Form 12BA text, 10,000 employees / 5,000: %.2f (target 2.2; reading once: %.2f)\n", textGrowth,
                read[1] / read[0]);
    std::printf("Form 12BA workbook, 10,000 employees / 5,000: %.2f (target 2.2)\n", bookGrowth);
    const bool ok = failures == 0 && text[0].ran && book[0].ran && textRatio <= 3 && bookRatio <= 5 &&
                    textGrowth <= 2.2 && bookGrowth <= 2.2;
    return ok ? 0 : 1;
}
