// Speed of the registers of tax deducted on a generated company of 200,000 payments
// and on one twice as large, in the same run: building the datewise register of the
// year against reading the section tables once, the deductee-wise register with
// 1,000 payees ticked against the datewise run, and the workbook export of the
// datewise register. Doubling the payments may at most double each time, plus 20 %.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "company/tablekit.h"
#include "ledger/ledger.h"
#include "ledger_pair.h"
#include "masters/shippedlists.h"
#include "registers/register.h"

using namespace tav;
using benchgen::Company;
using benchgen::kCode;
using benchgen::kYear;
using benchgen::median;
using benchgen::timed;
using dbf::Table;

namespace {

constexpr int kPayments = 200000;
constexpr int kRepeats = 3;

struct Figures {
    double read = 0, datewise = 0, payees = 0, workbook = 0;
};

registers::Run yearRun() {
    registers::Run r;
    r.ccode = kCode;
    r.year = kYear;
    r.from = dbf::Date(2025, 4, 1);
    r.to = dbf::Date(2026, 3, 31);
    return r;
}

Figures measure(Company& c) {
    c.select();
    Figures f;
    const std::vector<masters::SectionEntry> sections = masters::sectionList(company::kit::appFolder());
    std::vector<double> read, datewise, payees, book;
    registers::Run ticked = yearRun();
    ticked.payees = registers::pickList(kYear, "ALL", registers::PayeeOrder::Code);
    for (size_t i = 0; i < ticked.payees.size() && i < 1000; ++i) ticked.payees[i].ticked = true;
    for (int k = 0; k < kRepeats; ++k) {
        c.forget();
        read.push_back(timed([&] {
            uint64_t n = 0;
            for (const masters::SectionEntry& e : sections) {
                const std::string p = ledger::sectionTablePath(e.code);
                if (!Table::exists(p)) continue;
                // every row's year and date, as a register must look at them
                const Table t = Table::open(p);
                const int y = t.fieldIndex("year"), d = t.fieldIndex("date");
                t.forEach([&](const dbf::RecordView& v) {
                    if (v.text(y) == kYear && !v.date(d).isEmpty()) ++n;
                });
            }
            if (n == 0) std::printf("    fault: no payments read\n");
        }));
        c.forget();
        uint32_t rows = 0;
        datewise.push_back(timed([&] { rows = registers::build(registers::Register::Datewise, yearRun()); }));
        book.push_back(timed([&] {
            const workbook::SaveResult r = registers::exportSheet(registers::Register::Datewise, company::kit::appFolder());
            if (!r.ok) std::printf("    fault: %s\n", r.message.c_str());
        }));
        c.forget();
        payees.push_back(timed([&] { registers::build(registers::Register::Payeewise, ticked); }));
        if (k == 0) std::printf("    datewise rows %u\n", rows);
    }
    f.read = median(read);
    f.datewise = median(datewise);
    f.payees = median(payees);
    f.workbook = median(book);
    std::printf("  %d payments: read %.3f s, datewise %.3f s, 1,000 payees %.3f s, workbook %.3f s\n",
                c.sizes().payments, f.read, f.datewise, f.payees, f.workbook);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    return benchgen::withCompanyPair(argc, argv, "registers", kPayments, [](Company& small, Company& large) {
        const Figures a = measure(small), b = measure(large);
        const double build = a.datewise / a.read, payees = a.payees / a.datewise;
        const double d1 = b.datewise / a.datewise, d2 = b.payees / a.payees, d3 = b.workbook / a.workbook;
        std::printf("  datewise x%.2f of reading the sections (target: at most x3.00)\n", build);
        std::printf("  1,000 payees x%.2f of the datewise run (target: at most x1.50)\n", payees);
        std::printf("  doubling the payments: datewise x%.2f, payees x%.2f, workbook x%.2f (target: at most x2.40)\n",
                    d1, d2, d3);
        return build <= 3 && payees <= 1.5 && d1 <= 2.4 && d2 <= 2.4 && d3 <= 2.4 ? 0 : 1;
    });
}
