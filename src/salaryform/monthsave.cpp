/*
 * Stores one month of the salary form: its tax goes into the employee's yearly rows, its other
 * figures into the month's own row and, on request, into the later months of service. The work
 * runs in two stages. First the rows are found and the page's figures measured against their
 * fields, and a refusal there returns a message before anything is written. Then the tax is
 * written, the detail that does not come from the page is gathered, the side tables are carried
 * forward and the month rows are written last. An empty string means the month was stored.
 */
#include "salaryform/monthsave.h"

#include "platform/dbf/together.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

#include "platform/dbf/table.h"
#include "shell/wpstc_dates.h"
#include "taxengine/rows.h"

namespace tav::salaryform {

namespace {

using dbf::Table;
using dbf::Value;
namespace rows = taxengine::rows;

// The number is added without padding, so month 1 of t_ded is t_ded1 and month 12 is t_ded12.
std::string col(const char* stem, int m) { return stem + std::to_string(m); }

std::string monthName(int eno) {
    return rows::trimmed(shell::mntconv(eno));
}

// The page boxes the month row takes under their own names.
const char* const kPageFields[] = {"salary",   "allow3_rcd", "allow3_exm", "allow1_rcd", "allow1_tax", "annuity",
                                   "comm_amt", "bonus",      "advance",    "arrears",    "allow_amt",  "allow_exm",
                                   "allow_tax", "perk_tax",  "leav_encas", "leav_exm",   "leav_tax",   "emp_tax",
                                   "n_taxable", "pf_empe",   "allow2_rcd"};

// What a later month receives from the page; the rest of the list is zeroed.
const char* const kCarried[] = {"salary",    "allow3_rcd", "allow3_exm", "allow1_rcd", "annuity", "allow1_tax",
                                "allow_amt", "allow_exm",  "allow_tax",  "perk_tax",   "emp_tax", "pf_empe",
                                "allow2_rcd"};
// A page field that is in neither this list nor kCarried is left untouched in the later months, so
// a new entry in kPageFields needs a decision here as well.
const char* const kZeroed[] = {"comm_amt", "bonus", "advance", "arrears", "leav_encas", "leav_exm", "leav_tax"};

// Gives a1 to a74. storeMonth later recognises these names by the digit after the a, so the
// pattern must be kept.
std::vector<std::string> allowanceDetail() {
    std::vector<std::string> out;
    for (int i = 1; i <= 74; ++i) out.push_back("a" + std::to_string(i));
    return out;
}

// The perquisite fields a later month takes from the month (the loans and pfg75 stay).
std::vector<std::string> carriedPerquisites() {
    std::vector<std::string> out = {"rented",    "population", "annualrent", "licensefee", "furnished",
                                    "furniture", "cost_furn",  "rent_furn",  "rent_f_emp", "amt_tax1",
                                    "own_by",    "use",        "exp_met_by", "capacity",   "amt1",
                                    "amt2",      "amt_tax2"};
    // The run leaves out 5, so the three fields with that number are not copied.
    for (int n : {3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14})
        for (const char* stem : {"employer", "employee", "amt_tax"}) out.push_back(col(stem, n));
    for (const char* f : {"no_shares", "m_price", "o_price", "amt_tax15"}) out.push_back(f);
    // The spelling differs within one line of the sheet: o_desc_1, o_emp_1 and o_empe_1 have an
    // underscore before the number, o_amt_tax1 has none.
    for (int n = 1; n <= 4; ++n) {
        out.push_back("o_desc_" + std::to_string(n));
        out.push_back("o_emp_" + std::to_string(n));
        out.push_back("o_empe_" + std::to_string(n));
        out.push_back(col("o_amt_tax", n));
    }
    out.push_back("p_in_lieu");
    out.push_back("tot_tax");
    return out;
}

// Forty names, oall1_d to oall10_t, ten for each suffix.
std::vector<std::string> otherAllowanceLines() {
    std::vector<std::string> out;
    for (const char* suffix : {"_d", "_a", "_e", "_t"})
        for (int n = 1; n <= 10; ++n) out.push_back("oall" + std::to_string(n) + suffix);
    return out;
}

// Whether a number can be written into the field without losing digits.
bool fits(const Table& t, const std::string& field, const Decimal& v) {
    // A field that the table lacks, or that is not numeric, sets no limit here and passes.
    const int i = t.fieldIndex(field);
    if (i < 0) return true;
    const dbf::FieldDef& f = t.fields()[size_t(i)];
    if (f.type != 'N' && f.type != 'F') return true;
    // The width counts characters, including the decimal point and a minus sign. With width 10 and
    // two decimals, 1234567.89 just fits and -1234567.89 does not.
    return int(v.toString(f.decimals).size()) <= f.width;
}

// The rows of the year by month, the first of each month.
std::vector<std::pair<int, uint32_t>> firstOfEachMonth(const Table& t, const std::string& year, const char* key) {
    std::vector<std::pair<int, uint32_t>> out;
    // Thirteen places let the month number serve as the index, with place 0 unused. A month number
    // outside 1 to 12 is passed over, and so is a second row of the same month, which therefore is
    // never updated by a save. The result keeps the order of the rows, not of the months.
    std::vector<bool> seen(13, false);
    for (uint32_t r : rows::ofYear(t, year)) {
        const int64_t m = t.record(r).number(key).toInt();
        if (m < 1 || m > 12 || seen[size_t(m)]) continue;
        seen[size_t(m)] = true;
        out.emplace_back(int(m), r);
    }
    return out;
}

std::optional<uint32_t> rowOfMonth(const std::vector<std::pair<int, uint32_t>>& rows, int m) {
    for (const auto& [month, r] : rows)
        if (month == m) return r;
    return std::nullopt;
}

// Fields that the table lacks are left out of the result, so tables with fewer columns can be read
// with the same list.
dbf::Assignments valuesOf(const Table& t, uint32_t r, const std::vector<std::string>& fields) {
    dbf::Assignments a;
    const dbf::RecordView v = t.record(r);
    for (const std::string& f : fields)
        if (t.hasField(f)) a.emplace_back(f, v.get(f));
    return a;
}

// Carries the month's row of a table of twelve month rows into the later months up to `last`.
void carry(const std::string& path, const std::string& year, const char* key, int eno, int last,
           const std::vector<std::string>& fields) {
    // A missing table, or one without a row for the month, is no error: there is nothing to carry
    // and the later months stay as they are.
    auto t = rows::openIfThere(path);
    if (!t) return;
    const auto months = firstOfEachMonth(*t, year, key);
    const std::optional<uint32_t> from = rowOfMonth(months, eno);
    if (!from) return;
    const dbf::Assignments values = valuesOf(*t, *from, fields);
    // The source month is excluded and the last one included: from month 3 with last 9, rows 4 to
    // 9 are written. When last equals the month itself nothing is written, and a later month
    // without a row does not get one.
    for (const auto& [m, r] : months)
        if (m > eno && m <= last) t->replace(r, values);
    t->close();
}

}  // namespace

// storeMonth takes these from the transfer row or the month's own row, not from the page, even
// where the page has a box of that name, such as grat_tax. They belong to the one month and are
// not copied to later ones.
const char* const kTransferFields[] = {"grat_rcd",  "grat_type", "grat_exm", "grat_tax",   "uncom_rcd", "uncom_exm",
                                       "uncom_tax", "comu_rcd",  "comu_exm", "comu_tax",   "comu_month", "pen_b_comu",
                                       "vrs_rcd",   "vrs_exm",   "vrs_tax",  "allow2_exm", "allow2_tax", "allow3_tax"};
const size_t kTransferFieldCount = std::size(kTransferFields);

std::string storeMonth(const taxengine::Run& run, int eno, const Boxes& boxes, int pfType, bool copyForward) {
    // Declared before the tables so that it is destroyed after them, on the early returns too.
    dbf::StoredAtEnd storedAtEnd(run.company);   // whole, and a failed write heard
    const auto box = [&](const char* name) { return boxes.at(name); };

    // ---- find both rows and check every figure before anything is written ----
    Table emp = Table::open(run.zarelTable("empmast"));
    const std::vector<uint32_t> empRows = rows::ofEmployee(emp, run.year, run.code);
    if (empRows.empty())
        return "=> Employee " + run.code + " has no row of the year " + run.year + " in empmast; nothing was stored";
    auto months = rows::openIfThere(run.employeeTable("msalary"));
    // A missing msalary gives an empty list, so the search for the month's row fails and the
    // function returns. Past that check the table is known to be open.
    const std::vector<std::pair<int, uint32_t>> monthRows =
        months ? firstOfEachMonth(*months, run.year, "eno") : std::vector<std::pair<int, uint32_t>>{};
    const std::optional<uint32_t> own = rowOfMonth(monthRows, eno);
    if (!own)
        return "=> Employee " + run.code + " has no row of " + monthName(eno) + " " + run.year +
               " in msalary; nothing was stored";

    // The yearly row holds twelve sets of these columns, so the stem gets the month's number; the
    // second name of each pair is the page's box.
    const std::pair<const char*, const char*> taxCols[] = {
        {"t_ded", "tds"}, {"tax", "tax"}, {"sur", "surcharge"}, {"cess", "cess"}};
    std::vector<std::string> tooWide;
    for (const auto& [stem, name] : taxCols)
        if (!fits(emp, col(stem, eno), box(name))) tooWide.push_back(name);
    for (const char* f : kPageFields)
        if (!fits(*months, f, box(f))) tooWide.push_back(f);
    // The gross payment goes into a column of another name, tds12, and so is checked apart from
    // the list.
    if (!fits(*months, "tds12", box("pgross"))) tooWide.push_back("pgross");
    // The later months get their own gross, because the amounts that are zeroed there must not
    // count. With salary 50000, allow1_rcd 10000, allow_amt 8000, the other two at 0 and a bonus
    // of 20000, the later months get 68000.
    const Decimal carriedGross = box("salary") + box("allow1_tax") + box("allow1_rcd") + box("annuity") + box("allow_amt");
    if (copyForward && !fits(*months, "tds12", carriedGross)) tooWide.push_back("gross payment of the later months");
    // The names are gathered first so that one message can list all the figures that are too
    // large, one to a line.
    if (!tooWide.empty()) {
        std::string out;
        for (const std::string& n : tooWide)
            out += (out.empty() ? "" : "\n") + std::string("=> ") + n + " of " + monthName(eno) +
                   " is too large to be stored";
        return out + "\nnothing was stored";
    }

    // ---- the month's tax, into every row of the employee and year ----
    const dbf::Assignments tax = {{col("t_ded", eno), box("tds")},
                                  {col("tax", eno), box("tax")},
                                  {col("sur", eno), box("surcharge")},
                                  {col("cess", eno), box("cess")}};
    for (uint32_t r : empRows) emp.replace(r, tax);
    emp.close();

    // ---- the transfer row: the fields without a box, and the allowance detail ----
    std::vector<std::string> fromTransfer(kTransferFields, kTransferFields + kTransferFieldCount);
    const std::vector<std::string> detail = allowanceDetail();
    fromTransfer.insert(fromTransfer.end(), detail.begin(), detail.end());
    dbf::Assignments transfer, carriedDetail;
    std::optional<uint32_t> transferRow;
    auto t = rows::openIfThere(run.employeeTable("tsalary"));
    if (t) {
        // only a transfer row of this very month, employee and year is the page's detail
        transferRow = rows::firstOf(t->rows());
        if (transferRow) {
            const dbf::RecordView v = t->record(*transferRow);
            // Character fields in a dbf table are padded with blanks, so the year and code are
            // trimmed before they are compared.
            if (v.number("eno") != Decimal(eno) || rows::trimmed(v.text("year")) != run.year ||
                rows::trimmed(v.text("code")) != run.code)
                transferRow.reset();
        }
    }
    // without one the month keeps what it holds
    transfer = transferRow ? valuesOf(*t, *transferRow, fromTransfer) : valuesOf(*months, *own, fromTransfer);
    // Picks out the allowance detail for the later months: a12 passes, while allow2_exm fails on
    // its second character and stays with this month.
    for (const auto& [f, v] : transfer)
        if (f.size() > 1 && f[0] == 'a' && std::isdigit((unsigned char)f[1])) carriedDetail.emplace_back(f, v);

    // ---- the later months, within the months of service ----
    int last = eno;
    if (copyForward) {
        const taxengine::ServiceMonths service = serviceMonths(run);
        // The end is kept between this month and 12. For month 4, service ending in 9 gives 9;
        // service ending in 2, or no service months, gives 4, so nothing is copied.
        last = service.empty() ? eno : std::max(eno, std::min(12, service.last));
        // Both side tables are copied from their own stored row of the month, not from the page.
        // Their month columns differ: eno here, month in o_all.
        carry(run.employeeTable("mperks"), run.year, "eno", eno, last, carriedPerquisites());
        carry(run.employeeTable("o_all"), run.year, "month", eno, last, otherAllowanceLines());
    }

    // ---- the month row, then the later rows ----
    dbf::Assignments row;
    for (const char* f : kPageFields) row.emplace_back(f, box(f));
    row.emplace_back("tds12", box("pgross"));
    row.emplace_back("pf_type", pfType);
    // The professional tax is stored twice, as emp_tax and as deduct; the later months repeat
    // both, so the two must change together.
    row.emplace_back("deduct", box("emp_tax"));
    // The transfer names do not overlap the page's fields or the three added above, so no column
    // is assigned twice in this row.
    row.insert(row.end(), transfer.begin(), transfer.end());
    months->replace(*own, row);
    if (copyForward) {
        // Starts from the a1 to a74 detail alone, not from the whole transfer list.
        dbf::Assignments later = carriedDetail;
        for (const char* f : kCarried) later.emplace_back(f, box(f));
        for (const char* f : kZeroed) later.emplace_back(f, Decimal(0));
        later.emplace_back("pf_type", pfType);
        later.emplace_back("deduct", box("emp_tax"));
        later.emplace_back("tds12", carriedGross);
        for (const auto& [m, r] : monthRows)
            if (m > eno && m <= last) months->replace(r, later);
    }
    months->close();
    return {};
}

}  // namespace tav::salaryform
