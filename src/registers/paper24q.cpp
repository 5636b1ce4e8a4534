/*
 * Picks the layout of the paper Form 24Q for an assessment year and gathers the figures both
 * layouts print. paper24q looks the year up in kLayouts and passes the context on to npfile24q or
 * pfile24q. The challans, their links and the employee lines come from separate functions that
 * take the same context. A Salary24Q object is shared state: annexureTwoRows reads its tables and
 * records refused employee codes in it, so refusedMessage is complete only after the rows have
 * been built.
 */
#include "registers/paper24q.h"

#include <algorithm>

#include "company/tablekit.h"
#include "masters/employee.h"
#include "platform/paths/paths.h"
#include "shell/wpstc_dates.h"
#include "statements/form24q_sd.h"
#include "taxengine/calc.h"

namespace tav::registers {

namespace kit = company::kit;
using dbf::RecordView;
using dbf::Table;
using statements::ChallanRowData;
using statements::salary::SalaryLinkRow;

namespace {

// The paper Form 24Q by assessment year: a row holds from its first year until the
// next row, up to the last year of the calendar.
struct LayoutRow {
    // The first calendar year of the assessment year: 2014 stands for 2014-15.
    taxengine::Ay from;
    Layout24Q layout;
    bool standardDeduction;   // column 338 names s.16(ia)
    const char* source;
};
// For example, 2016-17 falls to the 2014 row, the current layout without s.16(ia), and 2020-21 to
// the 2019 row, the same layout with it. A year before 2010-11 has no row and is refused.
constexpr LayoutRow kLayouts[] = {
    {2010, Layout24Q::Older, false, "the form of Annexure I and II before AY 2014-15"},
    {2014, Layout24Q::Current, false, "the form of AY 2014-15 (314-356)"},
    {2019, Layout24Q::Current, true, "standard deduction, s.16(ia), from AY 2019-20"},
};

// Null when no row holds for the year, so callers test it before use. The pointer leads into
// kLayouts and is not to be freed.
const LayoutRow* layoutRow(const std::string& year) {
    return calendar::ruleFor(kLayouts, kit::trim(year));
}

// The fields summed into otherHeads. A name added here must also join the list that
// annexureTwoRows loads into its Figures.
const char* const kOtherHeads[] = {"club_in_2d", "sp_ltcapg",  "p_in_house", "n_in_house", "n_in_specu", "n_in_bus_o",
                                   "t_bus_prof", "bf_l_sp_ad", "b_bu_l_adj", "b_al_b_adj", "bf_b_d_adj", "bf_l_o_adj",
                                   "n_scapgain", "t_scapgain", "bf_c_l_adj", "n_lcapgain", "t_lcapgain", "in_winning",
                                   "p_in_other", "n_in_other", "p_in_races", "n_in_races", "bf_l_r_adj"};

// The employee's own salary row of the year (the first with an empty name) and the
// other employers' taxable salary.
void readSalaryRows(const std::string& folder, const std::string& year, AnnexureTwoRow& row) {
    // An employee without a salary table keeps the row's amounts as they were.
    const std::string path = paths::join({folder, "salary"});
    if (!Table::exists(path)) return;
    const Table t = Table::open(path);
    // Marks that the employee's own row has been taken. With unnamed rows of 500000 and 400000 and
    // named rows of 200000 and 100000, own becomes 500000, previous 300000, and the second unnamed
    // row is ignored.
    bool own = false;
    for (uint32_t r : t.rows()) {
        const RecordView v = t.record(r);
        // Only the table's side is trimmed, so the year passed in must already be trimmed, as
        // paperContext does.
        if (kit::trim(v.text("year")) != year) continue;
        if (!kit::trim(v.text("name")).empty()) {
            row.previous += v.number("n_taxable");
        } else if (!own) {
            own = true;
            row.own = v.number("n_taxable");
            // These two fields may be absent from a salary table; a missing one counts as zero.
            row.profTax = t.hasField("emp_tax") ? v.number("emp_tax") : Decimal();
            row.entertainment = t.hasField("ent_allow") ? v.number("ent_allow") : Decimal();
        }
    }
}
}  // namespace

std::optional<Layout24Q> layout24q(const std::string& year) {
    const LayoutRow* r = layoutRow(year);
    if (!r) return std::nullopt;
    return r->layout;
}

// An empty string means the year has a layout. paperRun relies on this to refuse a year before it
// asks for a printer.
std::string layout24qFault(const std::string& year) {
    if (layoutRow(year)) return {};
    return "No paper Form 24Q for assessment year " + kit::trim(year);
}

bool standardDeductionHeading(const std::string& year) {
    const LayoutRow* r = layoutRow(year);
    return r && r->standardDeduction;
}

PaperOutput paper24q(const PaperContext& c) {
    const std::optional<Layout24Q> layout = layout24q(c.year);
    // paperRun refuses such a year earlier; a direct caller gets empty text with the message in
    // afterwards.
    if (!layout) return {{}, {layout24qFault(c.year)}};
    return *layout == Layout24Q::Current ? npfile24q(c) : pfile24q(c);
}

// Refused codes go into a set, so a code met several times is reported once.
bool Salary24Q::safe(const std::string& code) {
    if (paths::isSafeCode(code)) return true;
    refused_.insert(code);
    return false;
}

// Joins one message per refused code with carriage returns, in the sorted order of the set, and
// closes with the sentence that they were left out.
std::string Salary24Q::refusedMessage() const {
    std::string text;
    for (const std::string& code : refused_) {
        if (!text.empty()) text += "\r";
        text += paths::refusedCodeMessage("employee code", code);
    }
    if (!text.empty()) text += "\rThese employees were left out of the return.";
    return text;
}

std::vector<ChallanRowData> challans24q(const PaperContext& c) {
    std::vector<ChallanRowData> list = statements::quarterChallans(
        c.year, statements::quarterRange(c.vperiod, c.year), [](const std::string& s) { return s == "192"; });
    // Keeps the list from being empty, so the form still has an entry to print. links24q
    // recognises this entry by its empty dno.
    if (list.empty()) list.emplace_back();
    return list;
}

// The blank entry gets one empty list of links, so the result still matches the challan list entry
// for entry.
std::vector<std::vector<SalaryLinkRow>> links24q(const PaperContext& c, const std::vector<ChallanRowData>& list) {
    // the blank entry of a quarter without challans has no links
    if (list.size() == 1 && list[0].dno.empty()) return {{}};
    return statements::salary::salaryLinks(c.year, list);
}

std::string ageLetter(const dbf::Date& dob, const std::string& sex, const std::string& year) {
    if (const std::optional<taxengine::Ay> ay = taxengine::ayOf(kit::trim(year))) {
        // 80 is tested before 60, because whoever attains 80 has also attained 60 and would
        // otherwise get S. A year that cannot be parsed skips both tests and leaves the choice to
        // sex.
        if (taxengine::attainsAge(dob, *ay, 80)) return "O";
        if (taxengine::attainsAge(dob, *ay, 60)) return "S";
    }
    return kit::trim(sex) == "M" ? "G" : "W";
}

std::vector<AnnexureTwoRow> annexureTwoRows(const PaperContext& c, Salary24Q& s) {
    const dbf::ReadOnce once(paths::join({masters::zarelFolder(), masters::kFormFolder}));   // each employee's tables read once
    const Table& a = s.src.assesseeTable();
    std::vector<uint32_t> order;
    // Without a name index the rows are sorted here; the stable sort keeps employees of equal name
    // in table order.
    if (a.hasTag("name")) {
        order = a.ordered("name");
    } else {
        order = a.rows();
        std::stable_sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
            return a.record(x).text("name") < a.record(y).text("name");
        });
    }
    const dbf::Date first = shell::fydate(c.year), last = shell::fcdate(c.year);
    std::vector<AnnexureTwoRow> out;
    for (uint32_t r : order) {
        const RecordView v = a.record(r);
        // This test comes before the code check, so a refused code is reported only for an
        // employee who has salary in the year.
        if (kit::trim(v.text("year")) != c.year || v.number("t_salary").isZero()) continue;
        const std::string code = kit::trim(v.text("code"));
        // The code becomes a folder name below, so it has to pass before any path is built from
        // it.
        if (!s.safe(code)) continue;
        AnnexureTwoRow row;
        row.pan = v.text("panno");
        row.name = v.text("name");
        row.age = ageLetter(v.date("dob"), std::string(v.text("sex")), c.year);
        row.from = first;
        row.to = last;
        if (const statements::salary::Employee* e = s.src.employee(code)) {
            // Holds both dates inside the financial year. For 2026-27, joining on 15/07/2025 sets
            // from to that day, joining after 31/03/2026 gives 31/03/2026, and leaving before
            // 01/04/2025 gives 01/04/2025. An empty date, or an employee not found, keeps the full
            // year.
            if (!e->joined.isEmpty() && e->joined > first) row.from = std::min(e->joined, last);
            if (!e->left.isEmpty() && e->left < last) row.to = std::max(e->left, first);
        }
        const std::string folder = masters::employeeFolder(code);
        readSalaryRows(folder, c.year, row);
        row.a80ccc = statements::readDeductions(folder, c.year)["a80ccc"];
        statements::Figures f;
        // Names the fields read from f below, those of kOtherHeads included; the two lists have to
        // be changed together.
        f.add(a, r, {"st_ded", "tot_rebate", "t_ded_us80", "tot_in_tax", "rebate_88", "surcharge", "bf2", "r_89_90_91",
                     "tot10", "tds", "club_in_2d", "sp_ltcapg", "p_in_house", "n_in_house", "n_in_specu", "n_in_bus_o",
                     "t_bus_prof", "bf_l_sp_ad", "b_bu_l_adj", "b_al_b_adj", "bf_b_d_adj", "bf_l_o_adj", "n_scapgain",
                     "t_scapgain", "bf_c_l_adj", "n_lcapgain", "t_lcapgain", "in_winning", "p_in_other", "n_in_other",
                     "p_in_races", "n_in_races", "bf_l_r_adj"});
        for (const char* h : kOtherHeads) row.otherHeads += f[h];
        row.standard = f["st_ded"];
        row.tot_rebate = f["tot_rebate"];
        row.chapterVIA = f["t_ded_us80"];
        row.tax = f["tot_in_tax"];
        row.rebate = f["rebate_88"];
        row.surcharge = f["surcharge"];
        row.cess = f["bf2"];
        row.relief = f["r_89_90_91"];
        row.net = f["tot10"];
        // The reported TDS is the tds field of the assessee row, while personTds comes from
        // personTax; the two are kept apart and not reconciled here.
        row.reported = f["tds"];
        row.personTds = s.src.personTax(code);
        out.push_back(std::move(row));
    }
    return out;
}

}  // namespace tav::registers
