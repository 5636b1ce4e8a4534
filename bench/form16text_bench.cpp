// Speed of Form 16 as text (Part A, Part B and the annexures) for every employee of
// the generated company of 5,000 employees, and of one of 10,000: the text written
// to the report file and its copy takes at most 3 times reading once the tables it
// reads, and the doubled company at most doubles the time plus 20 % (each person and
// each challan link is found through indexes built once for the run).
//
// The employees' annual rows are those the tax engine leaves after a batch over the
// year. Every run starts with nothing of the company cached, as after a start of the
// program. The data lie on /dev/shm when the machine has it.
#include <QCoreApplication>

#include <cstdio>
#include <string>
#include <vector>

#include "certificates/form16text.h"
#include "company_gen.h"
#include "platform/launch/launch.h"
#include "taxengine/recompute.h"
#include "bench_context.h"

using namespace tav;
using benchgen::kCode;
using benchgen::kYear;
using benchgen::median;
using benchgen::timed;

namespace {

constexpr int kEmployees = 5000;
constexpr int kRepeats = 5;
const benchgen::ReadSet kRead{{"company", "company2"},
                              {"sdep_adj", "ntinfc"},
                              {"assessee", "empmast"},
                              {"salary", "mperks", "rebate", "ded_us80"}};

int messages = 0;
const ui::Ask kAsk = [](const std::string& text, int) {
    if (++messages <= 3) std::printf("    message: %s\n", text.c_str());
    return ui::answer::Ok;
};

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication app(argc, argv);
    launch::RecordingLauncher launcher;
    launch::setLauncher(&launcher);
    benchgen::CompanyPair pair("tav-bench-form16", kEmployees);
    benchgen::generateWorking(pair);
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
    std::vector<double> reads[2], texts[2];
    certificates::Form16Run result[2];
    int told[2] = {0, 0};
    for (int i = 0; i < kRepeats; ++i)
        for (int k = 0; k < 2; ++k) {
            benchgen::Company& c = *pair.companies[k];
            c.forget();
            reads[k].push_back(timed([&] { benchgen::readTables(pair.apps[k], kRead); }));
            c.forget();
            c.select();
            const certificates::Context ctx = benchgen::companyContext(pair.apps[k]);
            messages = 0;
            texts[k].push_back(timed([&] { result[k] = certificates::npfile16(ctx, codes[k], nullptr, kAsk); }));
            told[k] = messages;
        }
    double read[2], text[2];
    for (int k = 0; k < 2; ++k) {
        read[k] = median(reads[k]);
        text[k] = median(texts[k]);
        std::printf("  %d employees (%d certificates, %d messages): read the tables once %.3f s, text %.3f s (%s)\n",
                    (k + 1) * kEmployees, result[k].certificates, told[k], read[k], text[k],
                    result[k].ran ? "shown" : "NOT SHOWN");
    }
    launch::setLauncher(nullptr);
    const double ratio = text[0] / read[0], growth = text[1] / text[0];
    std::printf("Form 16 text / read once: %.2f (target 3)\n", ratio);
    std::printf("Form 16 text, 10,000 employees / 5,000: %.2f (target 2.2; reading once: %.2f)\n", growth,
                read[1] / read[0]);
    return result[0].ran && ratio <= 3 && growth <= 2.2 ? 0 : 1;
}
