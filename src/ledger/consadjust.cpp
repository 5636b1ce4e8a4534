/*
 * Applies the shared challan linking code to the one challan that pays several sections. The list
 * of payable sections guards both offering and linking deductions; the challan itself is looked up
 * under kConsolidated while the deduction keeps its own section. Cancelling clears the links in
 * the section tables before the `dep_adj` rows go.
 */
#include "ledger/consadjust.h"

#include <climits>

#include "ledger/action.h"
#include "company/tablekit.h"
#include "ledger/ledger.h"
#include "platform/dbf/table.h"

namespace tav::ledger {

namespace kit = company::kit;
using dbf::Table;

bool isConsSection(std::string_view xxsec) {
    const std::string s = storedSection(xxsec);
    // Whole strings are compared after storedSection(), so "194" doesn't match "194A".
    for (const char* c : kConsSections)
        if (s == c) return true;
    return false;
}

std::vector<ChallanLine> consChallanLines(std::string_view year) { return challanLines(year, kConsolidated); }

bool consChoosable(const ChallanLine& line) { return !line.deposited.isZero(); }

std::vector<DeductionLine> consDeductionsFor(std::string_view year, std::string_view xxsec, int month,
                                             Decimal balance) {
    if (!isConsSection(xxsec)) return {};
    // INT_MAX lifts the limit on the number of lines.
    return deductionsFor(year, xxsec, month, balance, INT_MAX);
}

ChallanRefusal linkConsolidated(std::string_view year, std::string_view xxsec, std::string_view challanDno,
                                std::string_view deductionDno) {
    if (!isConsSection(xxsec))
        return {"Deductions of section " + storedSection(xxsec) + " can't be adjusted against a single challan."};
    return linkToChallan(year, kConsolidated, xxsec, challanDno, deductionDno);
}

ChallanRefusal cancelConsolidated(std::string_view year, std::string_view challanDno) {
    dbf::WriteGroup group(companyFolder());   // one action: stored whole or not at all
    const std::string ddno = documentNumber(challanDno);
    if (!sectionChallan(year, kConsolidated, ddno))
        return {"The challan " + ddno + " is not a single challan."};
    Table adj = Table::open(companyTable("dep_adj"));
    const std::vector<uint32_t> links = linksOf(adj, year, ddno);
    // Refusals up to here return before anything is written.
    if (links.empty()) return {unadjusttext::NoTds};
    adj.close();
    for (const char* section : kConsSections) {
        const std::string path = sectionTablePath(section);
        if (!Table::exists(path)) continue;   // a table never made holds no link
        Table t = Table::open(path);
        for (uint32_t r : linksOf(t, year, ddno)) clearLink(t, r, true);
    }
    adj = Table::open(companyTable("dep_adj"));
    // The rows are looked up again in the reopened table and go last, after the deductions' own
    // link fields are cleared.
    for (uint32_t r : linksOf(adj, year, ddno)) adj.remove(r);
    adj.close();
    group.commit();
    return {};
}

}  // namespace tav::ledger
