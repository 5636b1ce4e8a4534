// Speed of the fourth-quarter Form 24Q statement on the generated company of 5,000
// employees with its salary challans of every month, and on one of 10,000: the
// statement built and written (its salary detail of every employee included) takes
// at most 3 times reading once the tables it reads, and the doubled company at most
// doubles the time plus 5 %.
//
// The employees' annual rows are those the tax engine leaves after a batch over the
// year; every landlord and lender then gets a PAN and a name, so no employee stops
// the statement. Both the writer and the baseline start with nothing of the company
// cached, as after a start of the program. The data lie on /dev/shm when the
// machine has it (see company_bench.cpp).
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "company_gen.h"
#include "platform/paths/paths.h"
#include "statements/form24q.h"
#include "taxengine/recompute.h"

namespace fs = std::filesystem;
using namespace tav;
using benchgen::Company;
using benchgen::kCode;
using benchgen::employeeFolders;
using benchgen::kYear;
using benchgen::median;
using benchgen::timed;
using dbf::Date;
using dbf::OpenMode;
using dbf::Table;

namespace {

constexpr int kEmployees = 5000;
constexpr int kRepeats = 5;
const benchgen::ReadSet kRead{{"company", "company2"},
                              {"dp_trans", "sdep_adj", "192"},
                              {"empmast", "assessee"},
                              {"msalary", "salary", "mperks", "tds16a", "ded_us80", "housepro"}};

// The responsible person and the deductor, as the parameter window leaves them; a
// landlord and a lender wherever the year has rent or a house.
void prepare(const std::string& root) {
    {
        Table c = Table::open(root + "/company", OpenMode::Exclusive);
        for (uint32_t r : c.rows())
            c.replace(r, {{"tan_no", "MUMB12345C"}, {"cpan_no", "AAACB1234C"}, {"c_r_pin", "400001"},
                          {"c_r_person", "R KUMAR"}, {"c_r_pan", "ABCPK1234F"}, {"c_r_date", Date(2027, 5, 10)}});
        Table c2 = Table::open(root + "/company2", OpenMode::Exclusive);
        for (uint32_t r : c2.rows()) c2.replace(r, {{"c_r_tele", "9820012345"}, {"c24", "K"}});
    }
    fs::create_directories(root + "/" + kCode + "/RETURN/24");
    benchgen::addLandlordsAndLenders(root);
}

// The baseline: every table the statement reads, opened and each field of each row read.
double readOnce(Company& c, const std::string& root) {
    c.forget();
    uint64_t fields = 0;
    const double t = timed([&] { fields = benchgen::readTables(root, kRead); });
    const double raw = timed([&] { benchgen::readFilesRaw(benchgen::tablesOf(root, kRead)); });
    std::printf("    reading once %.3f s, the files read raw %.3f s\n", t, raw);
    if (fields == 0) std::printf("    (nothing read)\n");
    return t;
}

struct Written {
    int64_t deductees = 0, salaryRecords = 0, lines = 0;
    std::string refusal;
};

double writeStatement(Company& c, Written* w) {
    c.forget();
    c.select();
    return timed([&] {
        const statements::Statement24Q s = statements::buildForm24Q(4, "000000000000000");
        w->refusal = s.refusal;
        if (!s.refusal.empty()) return;
        const statements::Form24QFiles files = statements::form24QFiles(4, s.tanNo, kYear);
        const std::string fault = s.lines.writeTo(files.statement);
        if (!fault.empty()) std::printf("    %s\n", fault.c_str());
        (void)statements::writeWholeFile(files.check, s.checkText);
        w->deductees = s.deducteeRecords;
        w->salaryRecords = s.salaryRecords;
        w->lines = s.lines.count();
    });
}

// A company of `employees`, its annual rows by the engine, ready for the statement.
void make(Company& c, const std::string& root, int employees) {
    std::printf("  generating %d employees ...\n", employees);
    c.generate();
    benchgen::addWorkingTags(root);
    c.select();
    const double engine = timed([&] { taxengine::recomputeAll(root, kCode, kYear, 9); });
    std::printf("    the tax engine over the year: %.2f s\n", engine);
    prepare(root);
}

}  // namespace

// A smaller company may be named for a quick look: tav_bench_form24q [employees]
int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication app(argc, argv);
    const int employees = argc > 1 ? std::max(10, std::atoi(argv[1])) : kEmployees;
    const std::string base = fs::exists("/dev/shm") ? "/dev/shm" : fs::temp_directory_path().string();
    const std::string dir = base + "/tav-bench-24q-" + std::to_string(::getpid());
    const std::string roots[] = {dir + "/one", dir + "/two"};
    Company small(roots[0], {employees, 0, 0, true});
    Company large(roots[1], {2 * employees, 0, 0, true});
    Company* const companies[] = {&small, &large};
    for (int k = 0; k < 2; ++k) make(*companies[k], roots[k], (k + 1) * employees);
    // the two companies in turns, so that both see the same load of the machine
    std::vector<double> reads[2], writes[2];
    Written w[2];
    for (int i = 0; i < kRepeats; ++i)
        for (int k = 0; k < 2; ++k) {
            reads[k].push_back(readOnce(*companies[k], roots[k]));
            timespec at{};
            clock_gettime(CLOCK_MONOTONIC, &at);
            writes[k].push_back(writeStatement(*companies[k], &w[k]));
            std::printf("    %d employees: read once %.3f s, statement %.3f s (from %.3f)\n", (k + 1) * employees,
                        reads[k].back(), writes[k].back(), double(at.tv_sec) + at.tv_nsec * 1e-9);
            if (!w[k].refusal.empty()) {
                std::printf("    the statement stopped: %s\n", w[k].refusal.c_str());
                fs::remove_all(dir);
                return 1;
            }
        }
    double read[2], write[2];
    for (int k = 0; k < 2; ++k) {
        read[k] = median(reads[k]);
        write[k] = median(writes[k]);
        std::printf("  %d employees: read the tables once %.3f s, write the statement %.3f s (%lld deductee records, "
                    "%lld salary detail records, %lld lines)\n",
                    (k + 1) * employees, read[k], write[k], (long long)w[k].deductees, (long long)w[k].salaryRecords,
                    (long long)w[k].lines);
    }
    fs::remove_all(dir);
    const double ratio = write[0] / read[0], growth = write[1] / write[0];
    std::printf("Form 24Q fourth quarter, statement / read once: %.2f (target 3)\n", ratio);
    std::printf("Form 24Q fourth quarter, 10,000 employees / 5,000: %.2f (target 2.1; reading once: %.2f)\n", growth,
                read[1] / read[0]);
    return ratio <= 3 && growth <= 2.1 ? 0 : 1;
}
