// Speed of the Form 16 Part B workbook for every employee of the generated company
// of 2,500 employees and of one of 5,000, the messages answered by a script: at most
// 2 times the engine's batch recompute of the same employees alone, and the doubled
// company at most doubles the time plus 20 %. Prints the peak memory of each run
// (the blocks go to the file in row order, so it should not grow with the company).
//
// Both runs start with nothing of the company cached, as after a start of the
// program. The data lie on /dev/shm when the machine has it.
#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "certificates/partb.h"
#include "company_gen.h"
#include "platform/launch/launch.h"
#include "platform/strings/strings.h"
#include "taxengine/recompute.h"
#include "bench_context.h"

using namespace tav;
using benchgen::kCode;
using benchgen::kYear;
using benchgen::median;
using benchgen::timed;
using dbf::OpenMode;
using dbf::Table;

namespace {


using benchgen::memoryKb;
using benchgen::resetPeak;

long messages = 0, faults = 0;
const ui::Ask kAsk = [](const std::string& text, int flags) {
    ++messages;
    if (flags != ui::style::Information || text.find("not completely") == std::string::npos) {
        ++faults;
        std::printf("    message: %s\n", text.c_str());
    }
    return ui::answer::Ok;
};

struct Measure {
    double seconds = 0;
    long peakKb = 0, riseKb = 0;
};

template <class Fn>
Measure measured(benchgen::Company& c, Fn&& fn) {
    c.forget();
    c.select();
    resetPeak();
    const long before = memoryKb("VmRSS");
    Measure m;
    m.seconds = timed(fn);
    m.peakKb = memoryKb("VmHWM");
    m.riseKb = m.peakKb - before;
    return m;
}

std::vector<std::string> codesOf(const std::string& root) {
    std::vector<std::string> out;
    const Table a = Table::open(root + "/" + kCode + "/zarel/assessee");
    for (uint32_t r : a.rows())
        if (strings::trimmed(a.record(r).text("year")) == kYear) out.push_back(strings::trimmed(a.record(r).text("code")));
    return out;
}

}  // namespace

// The blocks alone, from one employee's figures, for a profile of the workbook layer:
// tav_bench_partb blocks 5000
int blocksOnly(int n, bool background) {
    certificates::PartBHead h;
    h.employer.cname = "ACME LTD";
    h.employer.tan = "MUMA12345B";
    h.employer.person = "R KUMAR";
    h.employer.design = "DIRECTOR";
    h.employer.city = "MUMBAI";
    h.employer.date = dbf::Date(2026, 6, 10);
    h.year = "2026-27";
    h.fy = "2025-26";
    certificates::PartBEmployee e;
    e.code = "E0001";
    e.name = "Chlo\xE9 Ghosh";
    e.pan = "AAAPG0001D";
    statements::Figures o;
    for (const char* f : {"salary", "allow1_rcd", "a42", "a44", "a19", "a20", "bonus", "perk_tax", "n_taxable"})
        o.set(f, Decimal(123456));
    e.own = o;
    for (const char* f : {"t_salary", "tot_rebate", "t_ded_us80", "tot_in_tax", "bf2", "tot17", "tot8", "tot10"})
        e.a.set(f, Decimal(234567));
    for (int i = 0; i < 6; ++i) e.investments.push_back({"LIC PREMIUM", Decimal(25000), Decimal(25000)});
    for (auto& d : e.deducted) d = Decimal(4142);
    const std::string path = "/dev/shm/tav-bench-partb-blocks.xlsx";
    double build = 0, add = 0, save = 0;
    const double all = timed([&] {
        workbook::Writer writer(path);
        if (background) writer.writeInBackground();
        workbook::BlockWriter blocks(writer, "Form 16(PART B)", certificates::partBPageSetup(), certificates::partBWidths());
        workbook::Sheet carried;
        for (int i = 0; i < n; ++i) {
            int next = 0;
            workbook::Sheet block;
            build += timed([&] {
                if (!blocks.fitsOnSheet(1)) carried = workbook::Sheet{};
                block = certificates::partBBlock(h, e, next, std::move(carried));
                carried = workbook::Sheet{};
                for (const auto& [row, cells] : block.rows())
                    if (row >= next)
                        for (const auto& [col, cell] : cells) carried.at(row - next + 1, col) = cell;
            });
            add += timed([&] { blocks.add(std::move(block), next); });
        }
        save += timed([&] {
            blocks.finish();
            writer.save();
        });
    });
    std::printf("  %d blocks: %.2f s (building %.2f, handing over %.2f, saving %.2f), %jd bytes\n", n, all, build, add,
                save, intmax_t(std::filesystem::file_size(path)));
    std::filesystem::remove(path);
    return 0;
}

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc > 2 && std::string(argv[1]) == "blocks") return blocksOnly(std::max(1, std::atoi(argv[2])), argc > 3);
    QCoreApplication app(argc, argv);
    launch::RecordingLauncher launcher;
    launch::setLauncher(&launcher);
    // a smaller company and fewer repeats for a profile: tav_bench_partb 400 1
    const int kEmployees = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2500;
    const int kRepeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    benchgen::CompanyPair pair("tav-bench-partb", kEmployees);
    benchgen::generateWorking(pair);
    std::vector<std::string> codes[2];
    for (int k = 0; k < 2; ++k) {
        benchgen::Company& c = *pair.companies[k];
        c.select();
        // the annual rows as a working company has them before its certificates
        taxengine::recomputeAll(pair.apps[k], kCode, kYear, 9);
        Table co = Table::open(pair.apps[k] + "/company", OpenMode::Exclusive);
        for (uint32_t r : co.rows())
            co.replace(r, {{"ccity", "MUMBAI"}, {"tan_no", "MUMB12345C"}, {"c_r_person", "R KUMAR"},
                           {"c_r_design", "DIRECTOR"}, {"c_r_date", dbf::Date(2026, 6, 10)}});
        codes[k] = codesOf(pair.apps[k]);
    }

    // the two companies in turns, so that both see the same load of the machine
    std::vector<double> engines[2], books[2];
    Measure engine[2], book[2];
    certificates::PartBRunResult result[2];
    long shown[2] = {};
    for (int i = 0; i < kRepeats; ++i)
        for (int k = 0; k < 2; ++k) {
            benchgen::Company& c = *pair.companies[k];
            engine[k] = measured(c, [&] { taxengine::recomputeAll(pair.apps[k], kCode, kYear, 9); });
            engines[k].push_back(engine[k].seconds);
            messages = 0;
            book[k] = measured(c, [&] { result[k] = certificates::partBWorkbook(benchgen::companyContext(pair.apps[k]), 9, codes[k], kAsk); });
            books[k].push_back(book[k].seconds);
            shown[k] = messages;
        }
    double e[2], b[2];
    for (int k = 0; k < 2; ++k) {
        e[k] = median(engines[k]);
        b[k] = median(books[k]);
        std::printf("  %d employees: engine batch %.2f s (peak %ld MB, +%ld MB); Part B %.2f s (%d blocks, %d + %d "
                    "list entries, %ld messages, %jd bytes; peak %ld MB, +%ld MB)\n",
                    (k + 1) * kEmployees, e[k], engine[k].peakKb / 1024, engine[k].riseKb / 1024, b[k],
                    result[k].blocks, result[k].toDeduct, result[k].toAdjust, shown[k],
                    result[k].ran ? intmax_t(std::filesystem::file_size(result[k].output)) : intmax_t(-1),
                    book[k].peakKb / 1024, book[k].riseKb / 1024);
    }
    launch::setLauncher(nullptr);
    const double ratio = b[1] / e[1], growth = b[1] / b[0];
    std::printf("Part B workbook / engine batch, 5,000 employees: %.2f (target 2; 2,500: %.2f)\n", ratio, b[0] / e[0]);
    std::printf("Part B workbook, 5,000 employees / 2,500: %.2f (target 2.2; engine batch: %.2f)\n", growth, e[1] / e[0]);
    const bool ok = faults == 0 && result[0].ran && result[1].ran && ratio <= 2 && growth <= 2.2;
    return ok ? 0 : 1;
}
