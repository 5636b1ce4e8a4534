// Speed of the tax engine on a generated company of 5,000 employees and on one twice
// as large, in the same run (each generated with its whole salary side, the time of
// that set against writing the company's tables once): one employee's full recompute (the roll-up with the
// set-off and the engine, the engine once more, as a month save runs it), and the
// recompute of every employee of the year as a batch runs it, against reading once
// every table the engine reads. The company's monthly totals follow each employee's
// change, so one employee costs the same in both companies; the batch is linear: the
// doubled company at most doubles its time plus 5 %, and the batch takes at most
// twice reading its input. Both the batch and the reading start with nothing of the
// company cached, the two companies in turns, several rounds (medians).
//
// The data lie on /dev/shm when the machine has it (see company_bench.cpp).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "company_gen.h"
#include "taxengine/recompute.h"

namespace fs = std::filesystem;
using namespace tav;
using benchgen::Company;
using benchgen::kCode;
using benchgen::kYear;
using benchgen::numbered;
using benchgen::timed;
using tav::dbf::Date;
using tav::dbf::OpenMode;
using tav::dbf::Table;

namespace {

constexpr int kEmployees = 5000;
constexpr int kSamples = 41;
constexpr int kRounds = 5;
const char* const kZarelRead[] = {"empmast", "assessee"};
const char* const kEmployeeRead[] = {"msalary", "salary", "ded_us80", "rebate", "setoff", "housepro"};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The baseline of the batch: every table the engine reads, opened and each field of
// each row read, from nothing cached; beside it, the floor: their files read as they are.
double readOnce(Company& c, const std::string& root) {
    c.forget();
    std::vector<std::string> tables;
    for (const char* name : kZarelRead) tables.push_back(root + "/" + kCode + "/zarel/" + name);
    tables.push_back(root + "/" + kCode + "/192");
    for (const std::string& folder : benchgen::employeeFolders(root))
        for (const char* name : kEmployeeRead) tables.push_back(folder + "/" + name);
    uint64_t fields = 0, bytes = 0;
    const double t = timed([&] {
        for (const std::string& p : tables) fields += benchgen::readEveryField(p);
    });
    const double raw = timed([&] { bytes = benchgen::readFilesRaw(tables); });
    std::printf("    reading once %.2f s, the files read raw %.2f s (%.0f MB): x%.1f\n", t, raw, double(bytes) / 1e6,
                t / raw);
    if (fields == 0) std::printf("    (nothing read)\n");
    return t;
}

// The baseline of the generation: every table of the company written once, row by
// row through the engine, into a fresh table of the same fields in a folder tree
// like the company's.
double writeOnce(const std::string& root) {
    const fs::path from = fs::path(root) / kCode, to = root + "_copy";
    std::vector<fs::path> paths;
    for (const auto& e : fs::recursive_directory_iterator(from))
        if (e.path().extension() == ".dbf") paths.push_back(fs::relative(e.path(), from));
    uint64_t rows = 0;
    const double t = timed([&] {
        for (const fs::path& rel : paths) {
            const Table in = Table::open((from / rel).string());
            fs::create_directories((to / rel).parent_path());
            in.copyStructure((to / rel).string());
            Table out = Table::open((to / rel).string(), OpenMode::Exclusive);
            const auto& fields = in.fields();
            for (uint32_t r : in.rows()) {
                const dbf::RecordView v = in.record(r);
                dbf::Assignments a;
                a.reserve(fields.size());
                for (size_t f = 0; f < fields.size(); ++f) a.emplace_back(fields[f].name, v.field(int(f)));
                out.append(a);
                ++rows;
            }
        }
    });
    std::printf("    written once: %.2f s (%zu tables, %llu rows)\n", t, paths.size(), (unsigned long long)rows);
    for (const fs::path& rel : paths) {
        Table::invalidate((from / rel).string());
        Table::invalidate((to / rel).string());
    }
    fs::remove_all(to);
    return t;
}

double recomputeOne(Company& c, const std::string& app, const std::string& code) {
    c.select();
    taxengine::Run run = taxengine::runFor(app, kCode, kYear, code);
    run.xcat = 9;
    return timed([&] { taxengine::recompute(run); });
}

}  // namespace

// A smaller company may be named for a quick look: tav_bench_taxengine [employees]
int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int employees = argc > 1 ? std::max(10, std::atoi(argv[1])) : kEmployees;
    benchgen::CompanyPair pair("tav_taxengine_bench", employees);
    const auto& apps = pair.apps;
    const auto& companies = pair.companies;
    for (int k = 0; k < 2; ++k) {
        const double g = timed([&] { companies[k]->generate(); });
        const benchgen::SalaryTotals& made = companies[k]->salaries();
        std::printf("  generated %d employees of two years (%d challans, %d links) in %.2f s\n", made.employees,
                    made.challans, made.links, g);
        std::printf("    generation / writing once: %.2f\n", g / writeOnce(apps[k]));
        benchgen::addWorkingTags(apps[k]);
    }

    // the batch first: it also fills the table cache, as a working session would have it
    std::vector<double> batches[2], reads[2];
    for (int i = 0; i < kRounds; ++i)
        for (int k = 0; k < 2; ++k) {
            reads[k].push_back(readOnce(*companies[k], apps[k]));
            companies[k]->forget();
            companies[k]->select();
            batches[k].push_back(timed([&] { taxengine::recomputeAll(apps[k], kCode, kYear, 9); }));
            std::printf("  every employee of %d: %.2f s (reading its tables once %.2f s)\n",
                        companies[k]->sizes().employees, batches[k].back(), reads[k].back());
        }
    const double batch[2] = {median(batches[0]), median(batches[1])};
    const double read[2] = {median(reads[0]), median(reads[1])};

    // one employee at a time, the two companies in turns
    std::vector<double> one[2];
    std::mt19937 pick(3);
    for (int s = 0; s < kSamples; ++s) {
        const std::string code = benchgen::employeeCode(int(pick() % unsigned(employees)));
        for (int k = 0; k < 2; ++k) one[k].push_back(recomputeOne(*companies[k], apps[k], code));
    }
    for (auto& v : one) std::sort(v.begin(), v.end());
    const double a = one[0][kSamples / 2], b = one[1][kSamples / 2];
    std::printf("  one employee's recompute: %.2f ms and %.2f ms, ratio %.2f (at most 1.5)\n", a * 1e3, b * 1e3,
                b / a);
    const double growth = batch[1] / batch[0], overRead[2] = {batch[0] / read[0], batch[1] / read[1]};
    std::printf("  every employee: ratio %.2f (at most 2.05; reading once: %.2f)\n", growth, read[1] / read[0]);
    std::printf("  every employee / reading once: %.2f and %.2f (at most 2)\n", overRead[0], overRead[1]);
    return b / a <= 1.5 && growth <= 2.05 && overRead[0] <= 2 && overRead[1] <= 2 ? 0 : 1;
}
