// Speed of the TRACES request proofs on the generated company of 5,000 employees and
// 200,000 payments: gathering the Form 26Q proof and the Form 24Q proof of a quarter
// takes at most 2 times reading once `dep_adj`, `empmast` and the table of the proof
// challan's section. Both start with nothing of the company cached, as after a start
// of the program; the median of five rounds is reported. The data lie on /dev/shm
// when the machine has it (see company_bench.cpp).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "company_gen.h"
#include "platform/paths/paths.h"
#include "portal/request.h"

namespace fs = std::filesystem;
using namespace tav;
using benchgen::Company;
using benchgen::kCode;
using benchgen::kYear;
using benchgen::timed;
using dbf::Date;
using dbf::OpenMode;
using dbf::Table;

namespace {

constexpr int kEmployees = 5000;
constexpr int kPayments = 200000;
constexpr int kRounds = 5;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Opens a table and reads, as text, the fields a proof reads of every row.
uint64_t readOnce(const std::string& path, const std::vector<std::string>& fields) {
    uint64_t n = 0;
    Table t = Table::open(path);
    std::vector<int> idx;
    for (const auto& f : fields) idx.push_back(t.fieldIndex(f));
    t.forEach([&](const dbf::RecordView& v) {
        for (int i : idx) {
            if (i < 0) continue;
            switch (t.fields()[size_t(i)].type) {
            case 'C': n += v.text(i).size(); break;
            case 'D': n += uint64_t(v.date(i).julian()); break;
            default: n += uint64_t(v.number(i).raw()); break;
            }
        }
    });
    return n;
}

}  // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    const fs::path dir = base / ("tav_bench_portal_" + std::to_string(::getpid()));
    std::printf("TRACES request proof benchmark in %s\n", dir.c_str());
    Company c(dir.string(), {kEmployees, kPayments});
    const double g = timed([&] { c.generate(); });
    std::printf("  generated %d employees, %d payments in %.1f s\n", kEmployees, kPayments, g);
    const std::string company = dir.string() + "/" + kCode;
    {
        // the salary challan of the quarter's first month
        Table dp = Table::open(company + "/dp_trans", OpenMode::Exclusive);
        dp.append({{"ccode", kCode}, {"year", kYear}, {"section", "192"}, {"dno", "S000000001"}, {"month", 7},
                   {"dp_date", Date(2025, 11, 7)}, {"bankcode", "0510308"}, {"challan", "77"},
                   {"amount", Decimal(125000)}});
        Table m = Table::open(company + "/zarel/empmast", OpenMode::Exclusive);
        for (uint32_t r : m.rows()) m.replace(r, "t_ded7", Decimal(1200));
    }
    c.select();
    const portal::Place place{dir.string(), kCode};

    std::vector<double> proofs, baselines;
    std::string section;
    for (int round = 0; round < kRounds; ++round) {
        c.forget();
        proofs.push_back(timed([&] {
            const auto p26 = portal::proof26Q(place, "2025-26", 3);
            const auto p24 = portal::proof24Q(place, "2025-26", 3);
            if (!p26 || !p24) std::printf("    no proof challan\n");
            else section = p26->section;
        }));
        c.forget();
        baselines.push_back(timed([&] {
            readOnce(company + "/dep_adj", {"year", "ddno", "section", "pdno"});
            readOnce(company + "/zarel/empmast", {"year", "code", "t_ded7"});
            readOnce(company + "/" + section, {"year", "date", "ocode", "total_tds"});
        }));
    }
    const double proof = median(proofs), baseline = median(baselines);
    std::printf("  reading dep_adj, empmast and %s once: %.3f s\n", section.c_str(), baseline);
    std::printf("  the Form 26Q and Form 24Q proofs: %.3f s (%.2f x baseline, target: at most 2)\n", proof,
                proof / baseline);
    paths::setAppDir("");
    std::error_code ec;
    fs::remove_all(dir, ec);
    return proof / baseline <= 2.0 ? 0 : 1;
}
