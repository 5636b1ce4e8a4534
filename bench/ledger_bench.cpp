// Speed of the ledger's per-document work on a generated company of 200,000
// payments and on one twice as large, in the same run: adding one payment in the
// payment window (its list refreshed), and one automatic adjustment of a month's
// challan. Work that follows what changed keeps the doubled company's time within
// 1.5 times the first.
//
// Both companies hold the same 12,000 payments still waiting for a challan (the
// generator makes them alike in every size); the larger one's extra payments are all
// linked already or carry no tax, spread over every month. So the month being
// adjusted has the same deductions to look through in both, and only the rows that
// have nothing left to adjust double.
#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ledger/adjust.h"
#include "ledger/ledger.h"
#include "ledger/payment.h"
#include "ledger/payment_form.h"
#include "ledger_pair.h"

namespace fs = std::filesystem;
using namespace tav;
using benchgen::Company;
using benchgen::kCode;
using benchgen::kYear;
using benchgen::median;
using benchgen::numbered;
using benchgen::timed;
using dbf::Date;
using dbf::OpenMode;
using dbf::Table;

namespace {

constexpr int kPayments = 200000;
constexpr int kRepeats = 7;
// two challans for each of the months April to December
constexpr int kAdjustRepeats = 18;
// the generator gives this section masters in the year
const char* const kSection = "194J";

struct Figures {
    double add = 0, adjust = 0;
};

// One payment added through the window, which then shows it in its list.
double addOnce(ledger::PaymentWindow& w, int i) {
    const int before = w.list()->rowCount();
    w.numberBox()->setText(QString::fromStdString(numbered("N", i, 6)));
    w.dateBox()->setText("15/01/2026");   // a month the adjustment runs below leave alone
    w.leaveDate();
    w.searchChanged("Deductee");
    w.pickPayee(0);
    w.amountBox()->setText("250000");
    w.taxBox()->setText("2500");
    const double t = timed([&] { w.add(); });
    if (w.list()->rowCount() != before + 1) std::printf("    fault: the list did not take the new payment\n");
    return t;
}

// A challan of the month and a few small deductions spread over it, then its
// automatic pass. Every waiting deduction of the generator is larger than the
// challan, so the pass looks through the month's waiting rows up to the last new one.
double adjustOnce(int fyMonth, int i) {
    const auto [from, to] = ledger::monthRange(kYear, fyMonth);
    constexpr int kNew = 5, kTax = 10;
    const std::string challan = numbered("X", i, 6);
    {
        Table t = Table::open(ledger::sectionTablePath(kSection));
        for (int k = 0; k < kNew; ++k)
            t.append({{"ccode", kCode}, {"year", kYear}, {"dno", numbered("A", i * 10 + k, 6)},
                      {"ocode", "D0000000"}, {"oname", "Deductee"}, {"date", from.addDays(k * 7)},
                      {"amount", Decimal(1000)}, {"tax", Decimal(kTax)}, {"total_tds", Decimal(kTax)}});
    }
    {
        Table dp = Table::open(ledger::companyTable("dp_trans"));
        dp.append({{"ccode", kCode}, {"year", kYear}, {"section", kSection}, {"dno", challan}, {"month", fyMonth},
                   {"dp_date", to}, {"bank_name", "STATE BANK"}, {"tds", Decimal(kTax * kNew)}});
    }
    int linked = 0;
    const double t = timed([&] { linked = ledger::autoAdjust(kYear, kSection, challan); });
    if (linked != kNew) std::printf("    fault: %d of %d deductions linked\n", linked, kNew);
    return t;
}

// What the adjustment of April has to do with: the section's rows of the year in the
// month, and how many of them still wait for a challan.
void describeMonth() {
    // plain names: the lambda below captures them
    const auto range = ledger::monthRange(kYear, 1);
    const Date from = range.first, to = range.second;
    const Table t = Table::open(ledger::sectionTablePath(kSection));
    uint32_t rows = 0, waiting = 0;
    t.forEach([&](const dbf::RecordView& v) {
        const Date d = v.date("date");
        if (v.text("year") != kYear || d < from || d > to) return;
        ++rows;
        if (v.number("total_tds") != v.number("adj_amt")) ++waiting;
    });
    std::printf("    section %s, April: %u deductions of the year, %u of them waiting for a challan\n", kSection,
                rows, waiting);
}

// Both companies are measured in turns, one step of each at a time, so that a
// change in the machine's speed during the run falls on both alike.
std::pair<Figures, Figures> measure(Company& small, Company& large) {
    Company* const companies[] = {&small, &large};
    std::unique_ptr<ledger::PaymentWindow> windows[2];
    std::vector<double> adds[2], adjusts[2];
    for (int c = 0; c < 2; ++c) {
        companies[c]->select();
        shell::globals().xsec = kSection;
        std::printf("  %d payments:\n", companies[c]->sizes().payments);
        describeMonth();
        // the section has been adjusted before: what the pass reads is built
        ledger::deductionsFor(kYear, kSection, 1, Decimal(0));
        windows[c] = std::make_unique<ledger::PaymentWindow>();
    }
    for (int i = 0; i < kRepeats; ++i)
        for (int c = 0; c < 2; ++c) {
            companies[c]->select();
            adds[c].push_back(addOnce(*windows[c], i));
        }
    for (int c = 0; c < 2; ++c) windows[c].reset();
    for (int i = 0; i < kAdjustRepeats; ++i)
        for (int c = 0; c < 2; ++c) {
            companies[c]->select();
            adjusts[c].push_back(adjustOnce(1 + i % 9, i));
        }
    Figures f[2];
    for (int c = 0; c < 2; ++c) {
        f[c] = {median(adds[c]), median(adjusts[c])};
        std::printf("  %d payments: add one payment and refresh the list %.2f ms, automatic adjustment of a month "
                    "%.2f ms\n",
                    companies[c]->sizes().payments, f[c].add * 1000, f[c].adjust * 1000);
    }
    return {f[0], f[1]};
}

}  // namespace

int main(int argc, char** argv) {
    return benchgen::withCompanyPair(argc, argv, "ledger", kPayments, [](Company& small, Company& large) {
        const auto [a, b] = measure(small, large);

        const double addRatio = b.add / a.add, adjustRatio = b.adjust / a.adjust;
        std::printf("  doubling the data: add and refresh x%.2f, automatic adjustment x%.2f (target: at most x1.50)\n",
                    addRatio, adjustRatio);
        return addRatio <= 1.5 && adjustRatio <= 1.5 ? 0 : 1;
    });
}
