/*
 * Works out the defaults of the parameter windows, checks what was entered, and reads and writes
 * the `company` table. A form and quarter are first turned into a field name and a row year, which
 * serve both reading and storing, so a receipt is looked up where it was stored. Row searches go
 * through one lookup by company code and year. No state is kept between calls: the table is opened
 * anew each time.
 */
#include "statements/parameters.h"

#include <QString>

#include "company/tablekit.h"
#include "platform/dbf/table.h"
#include "platform/ui/messagebox.h"
#include "shell/wpstc_dates.h"
#include "shell/wpstc_format.h"

namespace tav::statements {

namespace {

namespace kit = company::kit;
using dbf::Date;

// Indexed by the numeric value of ReturnForm, so the rows must stay in the order of its
// enumerators.
constexpr ParameterWindowTraits kTraits[] = {
    {"pdatf24q", "new24q", "P24Q", false, false, true},
    {"pdatf26q", "new26q", "P26Q", false, false, true},
    {"pdatf27q", "ndatf27q", "P27Q", true, true, false},
};

std::string companyPath() { return paths::join({kit::appFolder(), "company"}); }

}  // namespace

// Scans the rows in order and returns the first match, so a duplicate further down is not reached.
// A table lacking either key field counts as having no row.
std::optional<uint32_t> companyRowOf(const dbf::Table& t, const std::string& code, const std::string& year) {
    const int c = t.fieldIndex("ccode"), y = t.fieldIndex("year");
    if (c < 0 || y < 0) return std::nullopt;
    for (uint32_t r : t.rows()) {
        const dbf::RecordView v = t.record(r);
        if (kit::trim(v.text(c)) == kit::trim(code) && kit::trim(v.text(y)) == kit::trim(year)) return r;
    }
    return std::nullopt;
}

const ParameterWindowTraits& traitsOf(ReturnForm form) { return kTraits[int(form)]; }

// With Y1 = 2023 and Y2 = 2024, 15/08/2023 gives 1, 15/11/2023 gives 2, 15/02/2024 gives 3 and
// 01/04/2024 gives 4. Days before 01/07/2023 fall through to 1 as well.
int defaultQuarter(const Date& today, const std::string& year) {
    const int y1 = shell::fydate(year).year(), y2 = shell::fcdate(year).year();
    auto between = [&](Date a, Date b) { return a < today && today < b; };
    if (between(Date(y1, 7, 1), Date(y1, 10, 1))) return 1;
    if (between(Date(y1, 10, 1), Date(y2, 1, 1))) return 2;
    if (between(Date(y2, 1, 1), Date(y2, 3, 31))) return 3;
    if (Date(y2, 3, 31) < today) return 4;
    return 1;
}

Date dayAfterQuarter(int quarter, const std::string& year) {
    const int y1 = shell::fydate(year).year(), y2 = shell::fcdate(year).year();
    switch (quarter) {
    case 1: return Date(y1, 7, 1);
    case 2: return Date(y1, 10, 1);
    case 3: return Date(y2, 1, 1);
    default: return Date(y2, 4, 1);
    }
}

ReceiptField receiptField(ReturnForm form, int quarter, const std::string& year) {
    const std::string prefix = traitsOf(form).receiptPrefix;
    // For F26Q, quarter 3 gives "P26Q2" in `year`, and quarter 1 gives "P26Q4" in the year before.
    // A quarter of 0, from a period box with nothing selected, takes this branch too.
    if (quarter <= 1) return {prefix + "4", shell::prev(year)};
    return {prefix + std::to_string(quarter - 1), year};
}

std::optional<ResponsiblePerson> storedPerson(const std::string& code, const std::string& year) {
    const std::string path = companyPath();
    if (!dbf::Table::exists(path)) return std::nullopt;
    const dbf::Table t = dbf::Table::open(path);
    const std::optional<uint32_t> r = companyRowOf(t, code, year);
    if (!r) return std::nullopt;
    const dbf::RecordView v = t.record(*r);
    return ResponsiblePerson{kit::trim(v.text("c_r_person")), kit::trim(v.text("c_r_design")),
                             kit::trim(v.text("c_r_pan"))};
}

std::optional<std::string> storedReceipt(const std::string& code, const ReceiptField& field) {
    const std::string path = companyPath();
    if (!dbf::Table::exists(path)) return std::nullopt;
    const dbf::Table t = dbf::Table::open(path);
    const std::optional<uint32_t> r = companyRowOf(t, code, field.year);
    // A missing field gives nothing, as a missing row does, while a row with a blank receipt gives
    // an empty string. ParameterWindow::refillReceipt relies on the difference.
    if (!r || !t.hasField(field.field)) return std::nullopt;
    return kit::trim(t.record(*r).text(field.field));
}

ParameterBox checkParameters(const ParameterValues& v, const Date& today, const std::string& year,
                             const ui::Ask& ask, bool withPanChecks) {
    ParameterBox focus = ParameterBox::None;
    const Date d = v.returnDate;
    // Today itself passes this test, and the quarter test below lets its boundary day through: for
    // quarter 1 that is 01/07/Y1.
    if (!d.isEmpty() && today < d) {
        ask("Date of furnishing Return is Greater Then System Date According to NSDL Guidelines",
            ui::style::Ok + ui::style::Exclamation);
        focus = ParameterBox::Date;
    } else if (d < shell::fydate(year)) {
        ask("Date Cannot be before financial year", ui::style::Ok + ui::style::Exclamation);
        focus = ParameterBox::Date;
    } else if (d < dayAfterQuarter(v.quarter, year)) {
        ask("Date Cannot be before quarter", ui::style::Ok + ui::style::Exclamation);
        focus = ParameterBox::Date;
    }
    const std::string pan = kit::trim(v.pan);
    if (withPanChecks) {
        if (pan.size() < 10) {
            ask("Please provide proper PAN Number", ui::style::Ok + ui::style::Information);
            focus = ParameterBox::Pan;
        }
        if (!shell::panchk(pan)) {
            ask("Please provide proper PAN Number", ui::style::Ok + ui::style::Information);
            focus = ParameterBox::Pan;
        }
        // The length is tested first so that pan[3] is not read past the end. The fourth character
        // of a PAN tells the kind of holder, and P stands for an individual.
        if (pan.size() < 4 || pan[3] != 'P') {
            ask("Please provide PAN Number of the responsible Person", ui::style::Ok + ui::style::Information);
            focus = ParameterBox::Pan;
        }
    }
    if (kit::trim(v.receipt).size() < 15) {
        ask("Please provide proper Accepted Previous Quarter Acknowledgement Number",
            ui::style::Ok + ui::style::Information);
        focus = ParameterBox::Receipt;
    }
    return focus;
}

void storeParameters(ReturnForm form, const ParameterValues& v, const std::string& code, const std::string& year) {
    const std::string path = companyPath();
    if (!dbf::Table::exists(path)) return;
    dbf::Table t = dbf::Table::open(path);
    if (const std::optional<uint32_t> r = companyRowOf(t, code, year))
        t.replace(*r, {{"c_r_date", v.returnDate},
                       {"c_r_person", v.personName},
                       {"c_r_design", v.designation},
                       {"c_r_pan", v.pan}});
    // A second lookup is needed because for quarter 1 the receipt belongs to the previous year's
    // row. For quarters 2 to 4 it finds the same row again.
    const ReceiptField field = receiptField(form, v.quarter, year);
    if (const std::optional<uint32_t> r = companyRowOf(t, code, field.year))
        t.replace(*r, field.field, dbf::Value(v.receipt));
    t.close();
}

}  // namespace tav::statements
