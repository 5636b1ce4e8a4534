// Speed of the fourth-quarter paper Form 24Q with Annexure II, written to its text
// file, on the generated company of 5,000 employees with three salary challans a
// month, and on one of 10,000: the form takes at most 3 times reading once the tables
// it reads (the employee folders included), and the doubled company at most doubles
// the time plus 20 %.
//
// The employees' annual rows are those the tax engine leaves after a batch over the
// year. Both the form and the baseline start with nothing of the company cached, as
// after a start of the program. The data lie on /dev/shm when the machine has it.
#include <unistd.h>

#include <QCoreApplication>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "company_gen.h"
#include "registers/paper.h"
#include "registers/paper24q.h"
#include "taxengine/recompute.h"

namespace fs = std::filesystem;
using namespace tav;
using benchgen::Company;
using benchgen::kCode;
using benchgen::kYear;
using benchgen::median;
using benchgen::timed;

namespace {

constexpr int kEmployees = 5000;
constexpr int kRepeats = 5;
const benchgen::ReadSet kRead{{"company"}, {"dp_trans", "sdep_adj", "192"}, {"empmast", "assessee"},
                              {"msalary", "salary", "ded_us80"}};

double readOnce(Company& c, const std::string& root) {
    c.forget();
    uint64_t fields = 0;
    const double t = timed([&] { fields = benchgen::readTables(root, kRead); });
    if (fields == 0) std::printf("    (nothing read)\n");
    return t;
}

struct Printed {
    size_t bytes = 0;
    int annexures = 0;
};

double printForm(Company& c, const std::string& root, Printed* p) {
    c.forget();
    c.select();
    return timed([&] {
        const registers::PaperOutput out = registers::npfile24q(registers::paperContext(4));
        std::ofstream(root + "/report.rpt", std::ios::binary) << out.text;
        p->bytes = out.text.size();
        p->annexures = 0;
        for (size_t at = out.text.find("Annexure I -"); at != std::string::npos; at = out.text.find("Annexure I -", at + 1))
            ++p->annexures;
    });
}

void make(Company& c, const std::string& root, int employees) {
    std::printf("  generating %d employees ...\n", employees);
    c.generate();
    benchgen::addWorkingTags(root);
    c.select();
    const double engine = timed([&] { taxengine::recomputeAll(root, kCode, kYear, 9); });
    std::printf("    the tax engine over the year: %.2f s\n", engine);
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication app(argc, argv);
    const std::string base = fs::exists("/dev/shm") ? "/dev/shm" : fs::temp_directory_path().string();
    const std::string dir = base + "/tav-bench-paper24q-" + std::to_string(::getpid());
    const std::string roots[] = {dir + "/one", dir + "/two"};
    benchgen::Sizes small{kEmployees, 0, 0, true};
    small.challansPerMonth = 3;
    benchgen::Sizes large = small;
    large.employees = 2 * kEmployees;
    Company one(roots[0], small), two(roots[1], large);
    Company* const companies[] = {&one, &two};
    for (int k = 0; k < 2; ++k) make(*companies[k], roots[k], (k + 1) * kEmployees);
    // the two companies in turns, so that both see the same load of the machine
    std::vector<double> reads[2], prints[2];
    Printed p[2];
    for (int i = 0; i < kRepeats; ++i)
        for (int k = 0; k < 2; ++k) {
            reads[k].push_back(readOnce(*companies[k], roots[k]));
            prints[k].push_back(printForm(*companies[k], roots[k], &p[k]));
        }
    double read[2], print[2];
    for (int k = 0; k < 2; ++k) {
        read[k] = median(reads[k]);
        print[k] = median(prints[k]);
        std::printf("  %d employees: read the tables once %.3f s, paper Form 24Q %.3f s (%d annexures, %zu bytes)\n",
                    (k + 1) * kEmployees, read[k], print[k], p[k].annexures, p[k].bytes);
    }
    fs::remove_all(dir);
    const double ratio = print[0] / read[0], growth = print[1] / print[0];
    std::printf("Paper Form 24Q fourth quarter / read once: %.2f (target 3)\n", ratio);
    std::printf("Paper Form 24Q fourth quarter, 10,000 employees / 5,000: %.2f (target 2.4; reading once: %.2f)\n",
                growth, read[1] / read[0]);
    return ratio <= 3 && growth <= 2.4 ? 0 : 1;
}
