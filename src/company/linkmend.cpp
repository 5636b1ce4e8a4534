/*
 * Reconciles two records of one fact: the challan number a deduction carries in `ddno`, and the
 * `dep_adj` row that ties the deduction's number to that challan. The year's link rows are grouped
 * by section and deduction, each section table is walked against its group, and rows whose
 * deduction never turned up are removed last. Where a section is compared, a link survives only if
 * both sides agree; neither side is completed from the other. The write group is committed after
 * the last section.
 */
#include "company/linkmend.h"

#include <map>
#include <set>

#include "platform/dbf/table.h"
#include "platform/dbf/writegroup.h"
#include "platform/paths/paths.h"
#include "platform/strings/strings.h"

namespace tav::company {

using dbf::Table;
using dbf::Value;
using strings::trimmed;

std::vector<std::string> mendLinks(const std::string& companyFolder, const std::string& year,
                                   const std::vector<std::string>& sectionTables) {
    std::vector<std::string> out;
    const std::string adjPath = paths::join({companyFolder, "dep_adj"});
    if (!Table::exists(adjPath)) return out;
    dbf::WriteGroup group(companyFolder);
    Table adj = Table::open(adjPath);
    // the links of the year by section and deduction
    std::map<std::string, std::map<std::string, std::vector<uint32_t>>> links;
    for (uint32_t r : adj.rows()) {
        const dbf::RecordView v = adj.record(r);
        if (trimmed(v.text("year")) != year) continue;
        const std::string section = trimmed(v.text("section"));
        // The section becomes a table path below, so a name that cannot serve as one is passed
        // over and its rows stay.
        if (section == "192" || section.empty() || !paths::isSafeCode(section)) continue;
        links[section][trimmed(v.text("pdno"))].push_back(r);
    }
    // A table without link rows still needs its marks checked, and a section named by both sources
    // must be handled once, hence a set of its own.
    std::set<std::string> sections;
    for (const auto& [s, _] : links) sections.insert(s);
    for (const std::string& s : sectionTables) sections.insert(s);
    for (const std::string& section : sections) {
        const std::string path = paths::join({companyFolder, section});
        auto& bySection = links[section];
        if (!Table::exists(path)) {
            for (auto& [pdno, rows] : bySection)
                for (uint32_t r : rows) {
                    out.push_back("Removed the link of deduction " + pdno + " of section " + section + " to challan " +
                                  trimmed(adj.record(r).text("ddno")) + ": the section has no table");
                    adj.remove(r);
                }
            continue;
        }
        Table t = Table::open(path);
        // A table without both fields cannot be compared, so its link rows are left as they are.
        if (!t.hasField("ddno") || !t.hasField("dno")) continue;
        std::set<std::string> seen;
        for (uint32_t d : t.rows()) {
            const dbf::RecordView v = t.record(d);
            if (trimmed(v.text("year")) != year) continue;
            const std::string dno = trimmed(v.text("dno")), marked = trimmed(v.text("ddno"));
            // Noted even for a deduction without link or mark, so that the last pass removes only
            // rows whose number is absent from this year's deductions.
            seen.insert(dno);
            auto it = bySection.find(dno);
            std::vector<uint32_t> rows = it == bySection.end() ? std::vector<uint32_t>{} : it->second;
            bool kept = false;
            for (uint32_t r : rows) {
                const std::string challan = trimmed(adj.record(r).text("ddno"));
                // Say deduction 5 is marked with challan 12 and has link rows to 12, 12 and 9: the
                // first stays, the second goes as linked twice, the third as not marked. With an
                // empty mark all its rows go.
                if (!kept && !marked.empty() && challan == marked) {
                    kept = true;
                    continue;
                }
                out.push_back("Removed the link of deduction " + dno + " of section " + section + " to challan " +
                              challan + (challan == marked ? ": it was linked twice" : ": the deduction was not marked linked to it"));
                adj.remove(r);
            }
            if (!marked.empty() && !kept) {
                out.push_back("Cleared the link of deduction " + dno + " of section " + section + " to challan " + marked +
                              ": the challan had no link row for it");
                // Amount and date belong to the link, so they are emptied together with the
                // challan number.
                dbf::Assignments a = {{"ddno", Value("")}, {"adj_amt", Value(0)}, {"dp_date", Value(dbf::Date())}};
                if (t.hasField("challan")) a.push_back({"challan", Value("")});
                t.replace(d, a);
            }
        }
        for (auto& [pdno, rows] : bySection) {
            if (seen.count(pdno)) continue;
            for (uint32_t r : rows) {
                out.push_back("Removed the link of deduction " + pdno + " of section " + section + " to challan " +
                              trimmed(adj.record(r).text("ddno")) + ": there is no such deduction");
                adj.remove(r);
            }
        }
    }
    adj.close();
    group.commit();
    return out;
}

}  // namespace tav::company
