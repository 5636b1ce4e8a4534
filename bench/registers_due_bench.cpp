// Speed of the late-deposit datewise register, the section summary and the employee
// listing on a generated company of 5,000 employees and 200,000 payments and on one
// twice as large, in the same run. The late run and the summary are measured against
// reading the section tables once, the employee listing against reading `assessee`
// and `empmast` once. The first late run sets the March due dates; a second one must
// write nothing (the section tables' files stay as they were). Doubling the company
// may at most double each time, plus 20 %.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "company/tablekit.h"
#include "ledger/ledger.h"
#include "ledger_pair.h"
#include "masters/employee.h"
#include "masters/shippedlists.h"
#include "registers/register.h"
#include "registers/register_due.h"

using namespace tav;
using benchgen::Company;
using benchgen::kCode;
using benchgen::kYear;
using benchgen::median;
using benchgen::timed;
using dbf::Table;

namespace {

constexpr int kEmployees = 5000;
constexpr int kPayments = 200000;
constexpr int kRepeats = 5;

struct Figures {
    double sections = 0, late = 0, firstLate = 0, summary = 0, masters = 0, detail = 0;
    bool quietSecondRun = true;
};

registers::Run yearRun() {
    registers::Run r;
    r.ccode = kCode;
    r.year = kYear;
    r.from = dbf::Date(2025, 4, 1);
    r.to = dbf::Date(2026, 3, 31);
    r.criteria = registers::Criteria::NameWise;
    return r;
}

// Size and modification time of each section table's file.
std::vector<std::string> fileStamps(const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    for (const std::string& p : paths) {
        struct stat st {};
        if (::stat(Table::resolve(p).c_str(), &st) != 0) continue;
        out.push_back(p + " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                      std::to_string(st.st_mtim.tv_nsec));
    }
    return out;
}

Figures measure(Company& c) {
    c.select();
    // the listings read the employee tables in the order of their name tags
    const std::string zarel = masters::zarelFolder();
    for (const char* t : {"assessee", "empmast"})
        schema::buildTags(schema::table(t, schema::Folder::Zarel), zarel + "/" + t);
    Figures f;
    std::vector<std::string> sectionPaths;
    for (const masters::SectionEntry& e : masters::sectionList(company::kit::appFolder())) {
        const std::string p = ledger::sectionTablePath(e.code);
        if (Table::exists(p)) sectionPaths.push_back(p);
    }
    c.forget();
    uint32_t rows = 0;
    f.firstLate = timed([&] { rows = registers::build(registers::Register::LateDatewise, yearRun()); });
    std::printf("    first late run %.3f s, %u rows\n", f.firstLate, rows);

    std::vector<double> sections, late, summary, mastersRead, detail;
    for (int k = 0; k < kRepeats; ++k) {
        c.forget();
        sections.push_back(timed([&] {
            uint64_t n = 0;
            // every row's year and date, as a register must look at them
            for (const std::string& p : sectionPaths) {
                const Table t = Table::open(p);
                const int y = t.fieldIndex("year"), d = t.fieldIndex("date");
                t.forEach([&](const dbf::RecordView& v) {
                    if (v.text(y) == kYear && !v.date(d).isEmpty()) ++n;
                });
            }
            if (n == 0) std::printf("    fault: no payments read\n");
        }));
        const std::vector<std::string> before = fileStamps(sectionPaths);
        c.forget();
        late.push_back(timed([&] { rows = registers::build(registers::Register::LateDatewise, yearRun()); }));
        if (fileStamps(sectionPaths) != before) f.quietSecondRun = false;
        c.forget();
        summary.push_back(timed([&] { registers::build(registers::Register::Summary, yearRun()); }));
        c.forget();
        mastersRead.push_back(timed([&] {
            const uint64_t n = benchgen::readEveryField(masters::zarelTable("assessee")) +
                               benchgen::readEveryField(masters::zarelTable("empmast"));
            if (n == 0) std::printf("    fault: no employees read\n");
        }));
        c.forget();
        uint32_t listed = 0;
        detail.push_back(timed([&] { listed = registers::build(registers::Register::EmployeeDetail, yearRun()); }));
        if (k == 0) std::printf("    late rows %u, employees listed %u\n", rows, listed);
    }
    f.sections = median(sections);
    f.late = median(late);
    f.summary = median(summary);
    f.masters = median(mastersRead);
    f.detail = median(detail);
    std::printf("  %d payments, %d employees: sections %.3f s, late %.3f s, summary %.3f s; employee tables %.3f s, "
                "listing %.3f s\n",
                c.sizes().payments, c.sizes().employees, f.sections, f.late, f.summary, f.masters, f.detail);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    return benchgen::withCompanyPair(
        argc, argv, "registers_due", kPayments,
        [](Company& small, Company& large) {
            const Figures a = measure(small), b = measure(large);
            const double late = a.late / a.sections, summary = a.summary / a.sections, detail = a.detail / a.masters;
            const double d1 = b.late / a.late, d2 = b.summary / a.summary, d3 = b.detail / a.detail;
            std::printf("  late deposits x%.2f, summary x%.2f of reading the sections (target: at most x3.00)\n", late,
                        summary);
            std::printf("  employee listing x%.2f of reading assessee and empmast (target: at most x3.00)\n", detail);
            std::printf("  a second late run %s\n", a.quietSecondRun && b.quietSecondRun
                                                         ? "wrote nothing"
                                                         : "changed a section table (fault)");
            std::printf("  doubling: late x%.2f, summary x%.2f, listing x%.2f (target: at most x2.40)\n", d1, d2, d3);
            const bool ok = late <= 3 && summary <= 3 && detail <= 3 && d1 <= 2.4 && d2 <= 2.4 && d3 <= 2.4 &&
                            a.quietSecondRun && b.quietSecondRun;
            return ok ? 0 : 1;
        },
        kEmployees);
}
