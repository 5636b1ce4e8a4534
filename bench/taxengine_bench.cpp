// Speed of the tax engine on a generated company of 5,000 employees and on one twice
// as large, in the same run: one employee's full recompute (the roll-up with the
// set-off and the engine, the engine once more, as a month save runs it), and the
// recompute of every employee of the year as a batch runs it. The company's monthly
// totals follow each employee's change, so one employee costs the same in both
// companies; the batch is linear.
//
// The data lie on /dev/shm when the machine has it (see company_bench.cpp).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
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

// The salary side of every employee: twelve month rows, the regime, a chapter VI-A
// row and an 80C item, and the tags a working company has.
void addSalaries(const std::string& root, int employees) {
    const std::string zarel = root + "/" + kCode + "/zarel";
    for (const char* t : {"assessee", "empmast"})
        schema::buildTags(schema::table(t, schema::Folder::Zarel), zarel + "/" + t);
    schema::buildTags(schema::table("192", schema::Folder::Company), root + "/" + kCode + "/192");
    std::mt19937 rng(5);
    {
        Table a = Table::open(zarel + "/assessee", OpenMode::Exclusive);
        for (uint32_t r : a.rows())
            a.replace(r, {{"taxon", int(1 + rng() % 2)}, {"dob", Date(1960 + int(rng() % 40), 6, 1)},
                          {"autosetoff", true}, {"bf5", 2}});
    }
    for (int e = 0; e < employees; ++e) {
        const std::string folder = zarel + "/form2d/" + numbered("E", e, 4);
        Table m = Table::open(folder + "/msalary", OpenMode::Exclusive);
        const int basic = 20000 + int(rng() % 200000);
        for (int eno = 1; eno <= 12; ++eno)
            m.append({{"code", numbered("E", e, 4)}, {"year", kYear}, {"eno", eno}, {"salary", basic},
                      {"allow_amt", basic / 5}, {"a42", basic / 5}, {"a43", basic / 4}, {"a19", 1600},
                      {"tds12", basic + basic / 5}, {"pf_type", 2}, {"pf_empe", basic / 8},
                      {"allow1_tax", basic / 20}});
        Table d = Table::open(folder + "/ded_us80", OpenMode::Exclusive);
        d.append({{"year", kYear}, {"a80d", 25000}});
        Table rb = Table::open(folder + "/rebate", OpenMode::Exclusive);
        rb.append({{"year", kYear}, {"no", 1}, {"type", 1}, {"nature", "Life Insurance"}, {"amt_inv", 40000}});
    }
}

double recomputeOne(Company& c, const std::string& app, const std::string& code) {
    c.select();
    taxengine::Run run = taxengine::runFor(app, kCode, kYear, code);
    run.xcat = 9;
    return timed([&] { taxengine::recompute(run); });
}

}  // namespace

int main() {
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    const fs::path root = base / ("tav_taxengine_bench_" + std::to_string(::getpid()));
    fs::remove_all(root);
    const std::string apps[] = {(root / "small").string(), (root / "large").string()};
    Company small(apps[0], {kEmployees, 4000, 500});
    Company large(apps[1], {2 * kEmployees, 4000, 500});
    Company* const companies[] = {&small, &large};
    for (int k = 0; k < 2; ++k) {
        const double g = timed([&] {
            companies[k]->generate();
            addSalaries(apps[k], companies[k]->sizes().employees);
        });
        std::printf("  generated %d employees with their month rows in %.1f s\n", companies[k]->sizes().employees, g);
    }

    // the batch first: it also fills the table cache, as a working session would have it
    double batch[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        companies[k]->select();
        batch[k] = timed([&] { taxengine::recomputeAll(apps[k], kCode, kYear, 9); });
        std::printf("  every employee of %d: %.2f s\n", companies[k]->sizes().employees, batch[k]);
    }

    // one employee at a time, the two companies in turns
    std::vector<double> one[2];
    std::mt19937 pick(3);
    for (int s = 0; s < kSamples; ++s) {
        const std::string code = numbered("E", int(pick() % kEmployees), 4);
        for (int k = 0; k < 2; ++k) one[k].push_back(recomputeOne(*companies[k], apps[k], code));
    }
    for (auto& v : one) std::sort(v.begin(), v.end());
    const double a = one[0][kSamples / 2], b = one[1][kSamples / 2];
    std::printf("  one employee's recompute: %.2f ms and %.2f ms, ratio %.2f (at most 1.5)\n", a * 1e3, b * 1e3,
                b / a);
    std::printf("  every employee: ratio %.2f (at most 2.4)\n", batch[1] / batch[0]);
    fs::remove_all(root);
    return b / a <= 1.5 && batch[1] / batch[0] <= 2.4 ? 0 : 1;
}
