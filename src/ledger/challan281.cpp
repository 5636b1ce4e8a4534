/*
 * Checks the entry of a challan form, stores it as the single record of a work table and renders
 * that table through a report layout. The table is the only link between entering and printing:
 * writing recreates it and appends one row, emptying recreates it with none, and rendering reads
 * whatever it then holds. So a write or an emptying must come before a render. Company details are
 * looked up by the code and year in the shared globals, and the amount in words is stored beside
 * the figures for the layout to use.
 */
#include "ledger/challan281.h"

#include <algorithm>

#include "company/tablekit.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/report/layout.h"
#include "shell/globals.h"
#include "shell/wpstc_words.h"

namespace tav::ledger {

using dbf::Table;
namespace kit = company::kit;

namespace {

// The order matters: an entry holds its section as a position counted from 1, so inserting or
// moving a row changes what a given number means. The first text of a row is the code stored in
// py_code, which is 3 characters wide. The third is null except in the rows 94G, 94K and 94R,
// where it differs from the second, so it must be tested before use.
constexpr std::array<Challan281Section, kChallan281Sections> kSections = {{
    {"92A", "Section-192  Payment to Govt. Employees other than Union Government Employees", nullptr},
    {"92B", "Section-192  Payment to Employee other than Govt. employees", nullptr},
    {"193", "Section-193  Interest on securities", nullptr},
    {"194", "Section-194  Dividend", nullptr},
    {"94A", "Section-194A  Interest other than interest on securities", nullptr},
    {"94B", "Section-194B  Winnings form lotteries and crossword puzzles", nullptr},
    {"4BB", "Section-194BB  Winnings form horse", nullptr},
    {"94C", "Section-194C  Payment of Contractors and sub-contractors", nullptr},
    {"94D", "Section-194D  Insurance Commission", nullptr},
    {"94E", "Section-194E  Payments to not-resident Sportsmen/Sport Associations", nullptr},
    {"4EE", "Section-194EE  Payments tin respect of Deposits under National Savings Schemes", nullptr},
    {"94F", "Section-194F  Payments on account of Re-purchase of Units by Mutual Funds of UTI", nullptr},
    {"94G", "Section-194G  commission, prize etc. on sle of Lottery tickets",
     "Section-194G  commmission, prize etc. on sle of Lottery tickets"},
    {"94H", "Section-194H  commission or brokerage", nullptr},
    {"94I", "Section-194I  Rent", nullptr},
    {"94J", "Section-194J  Fees For Professional Or technical Services", nullptr},
    {"94K", "Section-194K  Income payable to a resident Assessee in respect of Units of a specified Mutua",
     "Section-194K  Income payable to a resident Assessee in respect of Units of a specified Mutual Fund of of the "
     "Units of the UTI"},
    {"94L", "Section-194LA  Payment of Compensation on Acquisiton of Certain Immovable Property", nullptr},
    {"195", "Section-195  Othr sume payable to a non-resident", nullptr},
    {"96A", "Section-196A Income in respect of units of Non-Residents", nullptr},
    {"96B", "Section-196B  Payments in respect of Units to an Offshore Fund", nullptr},
    {"96C", "Section-196C  Income from foreige Currency Bonds of shares of Indian Company Payable to Not Resident",
     nullptr},
    {"96D", "Section-196D  Income of foreige institutional investors from securities", nullptr},
    {"6CA", "Section-206C  Collection at source form Alcoholic Liquor for Human Consumption", nullptr},
    {"6CB", "Section-206C  Collection at source from Timber obtained under Forest lease", nullptr},
    {"6CC", "Section-206C  Collection at source from Timber obtained by any Mode other than forest Lease", nullptr},
    {"6CD", "Section-206C  Collection at source from any other Forest Produce (Not being Tendu Leaves)", nullptr},
    {"6CE", "Section-206C  Collection at source from Scrap", nullptr},
    {"6CF", "Section-206C  Collection at source from contractors of licensee of lease relating to Parking lots",
     nullptr},
    {"6CG", "Section-206C  Collection at source from contractors of licensee or lease relaing to toll plaza", nullptr},
    {"6CH", "Section-206C  collection at Source from contractors of licensee or lease relating to mine or quatty",
     nullptr},
    {"6CI", "Section-206C  Collection at Source from tendu leaves", nullptr},
    {"94Q", "Section-194Q  Purchase of Goods", nullptr},
    {"94R", "Section-194R  Perquisites", "Section-194R  Benifits / Perquisites"},
}};

std::string challanPath() { return paths::join({kit::appFolder(), "challan"}); }

// These names and widths are a contract with two others: writeChallan281 assigns by these names
// and cuts the number to 15 digits and the drawn text to 50 characters to fit, and the report
// layout is loaded against the same fields. Numeric columns have no decimals, so amounts are kept
// in whole rupees.
dbf::FieldList challanFields() {
    auto C = [](const char* n, int w) { return dbf::FieldDef{n, 'C', w, 0, false}; };
    auto N = [](const char* n, int w) { return dbf::FieldDef{n, 'N', w, 0, false}; };
    return {C("year", 7),       C("ccode", 5),      C("cname", 75),     C("cadd1", 25),     C("cadd2", 25),
            C("cadd3", 25),     C("cadd4", 25),     C("cadd5", 25),     C("ccity", 15),     C("cpin", 6),
            C("cstate", 20),    C("cstatecode", 2), C("tan_no", 10),    C("cpan_no", 10),   {"co_deducte", 'L', 1, 0, false},
            C("py_code", 3),    {"type_py", 'L', 1, 0, false}, {"date", 'D', 8, 0, false},
            N("tax", 10),       N("sur", 10),       N("cess", 10),      N("int", 10),       N("pen", 10),
            N("total", 12),     N("cash", 1),       N("cheque", 15),    C("drawn", 50),     {"ch_date", 'D', 8, 0, false},
            C("crore", 40),     C("lac", 30),       C("thousand", 30),  C("hundred", 10),   C("ten", 10),
            C("units", 10),     C("words", 200)};
}

// The table as this form writes it; an older or foreign one is made afresh.
void freshTable() { Table::create(challanPath(), challanFields()); }

}  // namespace

const std::array<Challan281Section, kChallan281Sections>& challan281Sections() { return kSections; }

bool startsAsCompany(int xcat) { return xcat == 9; }

// Reports only the first fault found, with the box it belongs to, so the order decides what the
// user sees: a cheque lacking both date and number is told about the date first. A number of
// blanks counts as missing. Payments that are neither by cheque nor by debit need no number.
std::optional<Challan281Fault> checkChallan281(const Challan281Entry& e) {
    if (e.date.isEmpty()) return Challan281Fault{"Please Enter Date ", Challan281Box::Date};
    // The total is tested, not the tax, although the fault points to the tax box: an entry with no
    // tax passes as long as its total is not zero.
    if (e.total() == Decimal()) return Challan281Fault{"Please Enter Amount ", Challan281Box::Tax};
    const bool noNumber = kit::trim(e.number).empty();
    if (e.mode == PaymentMode::Cheque && e.chequeDate.isEmpty())
        return Challan281Fault{"Please Enter Date ", Challan281Box::ChequeDate};
    if (e.mode == PaymentMode::Cheque && noNumber) return Challan281Fault{"Please Enter Cheque No. ", Challan281Box::Number};
    if (e.mode == PaymentMode::Debit && noNumber) return Challan281Fault{"Please Enter Account No.", Challan281Box::Number};
    return std::nullopt;
}

// Splits the total into one word per box, from crore down to units, plus the whole amount as a
// phrase.
AmountInWords amountInWords(const Decimal& total) {
    AmountInWords w;
    // Counted in characters of the whole-rupee figure: 1234567890 has ten and fills the boxes,
    // while 12345678901 has eleven, so only the full phrase is set and the box words stay empty.
    if (total.toString(0).size() > 10) {
        // more than the ten boxes hold: no box words
        w.words = shell::words(total);
        return w;
    }
    w.crore = shell::cconv(total);
    w.lac = shell::lacconv(total);
    w.thousand = shell::thconv(total);
    w.hundred = shell::hconv(total);
    w.ten = shell::tconv(total);
    w.units = shell::uconv(total);
    w.words = shell::words(total);
    return w;
}

// Leaves a table with the right columns and no record, so a render after it finds no row.
void emptyChallan281() { freshTable(); }

// Replaces the stored challan with this entry. It does not call checkChallan281, so the caller has
// to. The company lookup and the words come before the table is recreated, so a company table that
// cannot be read throws while the former challan is still in place.
void writeChallan281(const Challan281Entry& e) {
    const shell::Globals& g = shell::globals();
    dbf::Assignments company;
    {
        const Table c = Table::open(paths::join({kit::appFolder(), "company"}));
        for (uint32_t r : c.rows()) {
            const dbf::RecordView v = c.record(r);
            // The first row that matches both code and year is used and the search stops there.
            // When none matches, the address and tax number columns are simply not assigned, and
            // the challan is written all the same.
            if (v.text("ccode") != kit::trim(g.xccode) || v.text("year") != kit::trim(g.xyear)) continue;
            for (const char* f : {"cadd1", "cadd2", "cadd3", "cadd4", "cadd5", "ccity", "cpin", "cstate", "cstatecode",
                                  "tan_no", "cpan_no"})
                if (c.hasField(f)) company.push_back({f, dbf::Value(v.text(f))});
            break;
        }
    }
    // the digits at the start of the number, as a whole number
    std::string digits;
    // Stops at the first character that is not a digit: "1234/56" gives 1234, and "AB12" gives no
    // digits at all, which is stored as 0. Leading zeros are lost too, since the column is
    // numeric.
    for (char ch : kit::trim(e.number)) {
        if (ch < '0' || ch > '9') break;
        digits += ch;
    }
    const AmountInWords w = amountInWords(e.total());
    freshTable();
    Table t = Table::open(challanPath(), dbf::OpenMode::Exclusive);
    // The section number is clamped before it indexes the list: 0 gives the first row, 92A, and a
    // number past the end gives the last, 94R, so a bad value cannot read outside the array. The
    // flag type_py is stored inverted, true when the assessment is not a regular one.
    dbf::Assignments a = {{"year", g.xyear},
                          {"ccode", g.xccode},
                          {"cname", g.xcname},
                          {"co_deducte", e.companyDeductee},
                          {"py_code", kSections[size_t(std::clamp(e.section, 1, kChallan281Sections) - 1)].code},
                          {"type_py", !e.regularAssessment},
                          {"date", e.date},
                          {"tax", e.tax},
                          {"sur", e.surcharge},
                          {"cess", e.cess},
                          {"int", e.interest},
                          {"pen", e.penalty},
                          {"total", e.total()},
                          {"cash", int(e.mode)},
                          {"cheque", Decimal::parseOrZero(digits.substr(0, 15))},
                          {"drawn", kit::trim(e.drawn).substr(0, 50)},
                          {"ch_date", e.chequeDate},
                          {"crore", w.crore},
                          {"lac", w.lac},
                          {"thousand", w.thousand},
                          {"hundred", w.hundred},
                          {"ten", w.ten},
                          {"units", w.units},
                          {"words", w.words}};
    for (auto& c : company) a.push_back(std::move(c));
    // The table was recreated just above, so this is its only record. The exclusive hold ends with
    // the close, leaving the file free for renderChallan281 to open.
    t.append(a);
    t.close();
}

// Opens the table as it stands and creates nothing, so a missing file throws. The layout is
// matched to the fields found in the table, and rows go out in the order they are stored.
report::Rendered renderChallan281(const report::Target& target) {
    const Table t = Table::open(challanPath());
    const report::Layout layout = report::loadLayout(report::layoutPath("tcs"), t.fields());
    return report::render(layout, report::RowSource::recordOrder(t), {}, target);
}

}  // namespace tav::ledger
