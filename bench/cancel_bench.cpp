// Speed of cancelling one deduction's link to its challan on a generated company of
// 200,000 payments and on one twice as large, in the same run. The cancellation
// seeks the challan's links and the deduction by their keys, so the doubled
// company's time stays within 1.5 times the first. Also shown, not targeted: the
// same cancellation as the window does it, with the challan's line and its deduction
// list made again, and the purge of links without amount that packs `dep_adj` when the
// window opens (the whole table is read, so it grows with the company).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "company/tablekit.h"
#include "ledger/adjust.h"
#include "ledger/deposit.h"
#include "ledger/ledger.h"
#include "ledger/unadjust.h"
#include "ledger_pair.h"

using namespace tav;
using benchgen::Company;
using benchgen::kYear;
using benchgen::median;
using benchgen::timed;
using dbf::Table;

namespace {

constexpr int kPayments = 200000;
constexpr int kRepeats = 15;
// the generator gives this section challans in the year
const char* const kSection = "194J";

// Links of the section in the year that a cancellation can take, spread over the
// table: (challan, deduction).
std::vector<std::pair<std::string, std::string>> linksToCancel(int count) {
    std::vector<std::pair<std::string, std::string>> out;
    const Table adj = Table::open(ledger::companyTable("dep_adj"));
    const Table sec = Table::open(ledger::sectionTablePath(kSection));
    const std::vector<uint32_t> rows = adj.rows();
    const size_t step = std::max<size_t>(1, rows.size() / size_t(count * 20));
    for (size_t i = 0; i < rows.size() && int(out.size()) < count; i += step) {
        const dbf::RecordView v = adj.record(rows[i]);
        const std::string pdno = company::kit::trim(v.text("pdno"));
        const std::string ddno = company::kit::trim(v.text("ddno"));
        if (v.text("year") != kYear || company::kit::trim(v.text("section")) != kSection || pdno.empty()) continue;
        const std::optional<uint32_t> d = ledger::findByNumber(sec, kYear, pdno);
        if (d && company::kit::trim(sec.record(*d).text("ddno")) == ddno) out.push_back({ddno, pdno});
    }
    return out;
}

struct Figures {
    double cancel = 0, withLists = 0, purge = 0;
};

std::pair<Figures, Figures> measure(Company& small, Company& large) {
    Company* const companies[] = {&small, &large};
    std::vector<std::pair<std::string, std::string>> links[2];
    Figures f[2];
    for (int c = 0; c < 2; ++c) {
        companies[c]->select();
        shell::globals().xsec = kSection;
        std::string said;
        f[c].purge = timed([&] { said = ledger::purgeZeroLinks(); });
        if (!said.empty()) std::printf("    fault: %s\n", said.c_str());
        // the section has been adjusted before: its pending index is kept by every cancellation
        ledger::deductionsFor(kYear, kSection, 1, Decimal(0));
        links[c] = linksToCancel(2 * kRepeats + 1);
        if (links[c].size() < size_t(2 * kRepeats + 1)) {
            std::printf("    fault: too few links to cancel\n");
            std::exit(1);
        }
        // the first cancellation reads what the later ones find in the cache
        ledger::cancelEntry(kYear, kSection, links[c].back().first, links[c].back().second);
    }
    std::vector<double> cancels[2], withLists[2];
    for (int i = 0; i < kRepeats; ++i)
        for (int c = 0; c < 2; ++c) {
            companies[c]->select();
            // plain names: the lambdas below capture them
            const std::string& ch = links[c][size_t(2 * i)].first;
            const std::string& ded = links[c][size_t(2 * i)].second;
            int deleted = 0;
            cancels[c].push_back(timed([&] { deleted = ledger::cancelEntry(kYear, kSection, ch, ded); }));
            if (deleted != 1) std::printf("    fault: %d links cancelled\n", deleted);
            const std::string& ch2 = links[c][size_t(2 * i + 1)].first;
            const std::string& ded2 = links[c][size_t(2 * i + 1)].second;
            withLists[c].push_back(timed([&] {
                ledger::cancelEntry(kYear, kSection, ch2, ded2);
                ledger::linkedChallanLine(kYear, kSection, ch2);
                ledger::linkedDeductions(kYear, kSection, ch2);
            }));
        }
    for (int c = 0; c < 2; ++c) {
        f[c].cancel = median(cancels[c]);
        f[c].withLists = median(withLists[c]);
        companies[c]->select();
        std::printf("  %d payments (%zu challans of %s in the year): cancel one entry %.3f ms; as the window does it "
                    "%.2f ms; purge and pack of dep_adj on opening %.1f ms\n",
                    companies[c]->sizes().payments, ledger::challansOf(kYear, kSection).size(), kSection,
                    f[c].cancel * 1000, f[c].withLists * 1000, f[c].purge * 1000);
    }
    return {f[0], f[1]};
}

}  // namespace

int main(int argc, char** argv) {
    return benchgen::withCompanyPair(argc, argv, "cancel", kPayments, [](Company& small, Company& large) {
        const auto [a, b] = measure(small, large);
        const double ratio = b.cancel / a.cancel;
        std::printf("  doubling the data: cancel one entry x%.2f (target: at most x1.50); as the window x%.2f, purge "
                    "x%.2f (not targeted)\n",
                    ratio, b.withLists / a.withLists, b.purge / a.purge);

        return ratio <= 1.5 ? 0 : 1;
    });
}
