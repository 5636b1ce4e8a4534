/*
 * Keeps an employee's house properties for a year and carries their sums into the other tables.
 * HouseProp::open fills the grid, load turns one record into the text boxes of a HouseEntry, and
 * save writes it back and refreshes the year's figures in `assessee` and `tds` within one write
 * group. The engine's recompute waits until close. houseChecks only lists faults and save does not
 * call it, so the caller has to check an entry before saving.
 */
#include "incomeheads/houseprop.h"

#include <algorithm>

#include "masters/employee.h"
#include "platform/dbf/table.h"
#include "platform/dbf/together.h"
#include "platform/strings/strings.h"
#include "schema/layouts.h"
#include "shell/wpstc_dates.h"
#include "shell/wpstc_format.h"
#include "shell/wpstc_income.h"
#include "taxengine/rows.h"

namespace tav::incomeheads {

using dbf::Table;
using strings::trimmed;

namespace {

// The self-occupied properties of a year count for a loss of at most this much.
const Decimal kSelfOccupiedLossCap(200000);

std::string failedTable(const std::string& table, const std::string& code, const std::string& why) {
    return "The table " + table + " of employee " + code + " cannot be used: " + why;
}

Decimal amountOf(const std::string& box) { return shell::sval1(box); }
// Boxes hold whole numbers: a stored fraction is not shown, and saving the entry again stores the
// whole number.
std::string boxText(Decimal d) { return std::to_string(d.toInt()); }

}  // namespace

// Built once, each name padded to 19 characters. A HouseEntry's state is a 1-based place in this
// list, so changing the order would change the meaning of stored numbers.
const std::vector<std::string>& houseStates() {
    static const std::vector<std::string> list = [] {
        std::vector<std::string> v;
        for (std::string_view s : masters::states()) v.push_back(strings::padded(s, 19));
        return v;
    }();
    return list;
}

// Copies the boxes into the form vcal works on and takes back four results: annual value, repairs,
// arrears and total. The typed boxes of `e` stay as they are. Both load and save come through
// here, so the figures shown and stored follow one rule.
void computeProperty(HouseEntry& e, const std::string& year) {
    shell::HousePropertyForm f;
    f.voccu = e.letout ? 2 : 1;
    f.vactualrent = e.actualrent;
    f.vmcd_value = e.mcd_value;
    f.vu_realrent = e.u_realrent;
    f.vprop_tax = e.prop_tax;
    f.vp_interest = e.p_interest;
    f.varrearr = e.arrearr;
    f.vu_r_rcd = e.u_r_rcd;
    f.vdo_pur = e.do_pur;
    shell::vcal(f, year);
    e.aval = f.vaval;
    e.p_repair = f.vp_repair;
    e.arreaed = f.varreaed;
    e.total = f.vtotal;
}

std::string HouseFaults::text() const {
    std::string out;
    for (const std::string& l : lines) out += (out.empty() ? "" : "\r\n") + l;
    return out;
}

HouseFaults houseChecks(const HouseEntry& e, const std::string& year) {
    HouseFaults f;
    auto fault = [&](std::string line, const char* box) {
        // Only the first fault sets firstBox, so the order of the checks below decides which box
        // is named.
        if (f.lines.empty()) f.firstBox = box;
        f.lines.push_back(std::move(line));
    };
    if (trimmed(e.p_desc1).empty()) fault("=> Propert Discription can't be blank", "vp_desc1");
    // Lender name and PAN are required only when there is interest, and only for the first of the
    // four lenders.
    const bool interest = amountOf(e.p_interest) > Decimal(0);
    if (interest && trimmed(e.nlender[0]).empty()) fault("=> Name of lender Can't Be Blank", "nlender1");
    if (interest && trimmed(e.plender[0]).empty()) fault("=> PAN of lender Can't Be Blank", "plender1");
    const std::string pan = trimmed(e.plender[0]);
    if (!pan.empty()) {
        // A PAN that is given is checked even without interest. The trimmed length is tested as
        // well, so fewer than 10 characters is a fault whatever npanchk says of the padded text.
        f.panFormat = !shell::npanchk(strings::padded(e.plender[0], 10));
        if (f.panFormat || pan.size() < 10)
            fault(f.lines.empty() ? "=> Invalid PAN of lender" : "=> Invalid PAN of lender ", "plender1");
    }
    if (!e.letout) {
        // A purchase on the last day itself passes, and so does an empty date. The date is checked
        // only for a self-occupied property, the TDS certificates only for a let-out one.
        const dbf::Date last = shell::fcdate(year);
        if (!e.do_pur.isEmpty() && last < e.do_pur) fault("=> Date can't be greater than " + last.dmy(), "vdo_pur");
    } else if (amountOf(e.tds) > Decimal(0) && amountOf(e.tds_cert).isZero()) {
        fault("=> No. of TDS Certificate Can't Be Zero", "vcerttds");
    }
    return f;
}

HouseYear houseYearFigures(const std::vector<HouseRowFigures>& rows) {
    Decimal letOut, selfOccupied;
    HouseYear y;
    for (const HouseRowFigures& r : rows) {
        (r.letout ? letOut : selfOccupied) += r.total;
        y.tds += r.tds;
        y.certificates += r.certificates;
    }
    // The cap applies to the self-occupied sum, not to each property, and never to let-out losses.
    // With let-out 50000 and self-occupied -150000 and -120000, the sum -270000 is held at -200000
    // and the year gives -150000.
    const Decimal house = letOut + Decimal::max(selfOccupied, -kSelfOccupiedLossCap);
    // Just one of the two fields is set: a loss goes to n_in_house with its minus sign, a gain or
    // zero to p_in_house.
    if (house.isNegative()) y.n_in_house = house;
    else y.p_in_house = house;
    return y;
}

// ---- the table ----

std::optional<std::string> HouseProp::open() {
    const std::string path = run_.employeeTable("housepro");
    try {
        // A missing table is reported as text, like every other failure here; nullopt means the
        // grid is ready.
        if (!Table::exists(path)) return failedTable("housepro", run_.code, "it is missing");
        dbf::FieldList add;
        {
            // This handle is closed at the end of the block, before the exclusive open that alter
            // needs.
            Table t = Table::open(path);
            add = schema::columnsToAdd("housepro", schema::Folder::Employee, t.fields());
        }
        if (!add.empty()) {
            dbf::WriteGroup group(run_.company);   // the upgrade stored whole, a failure heard
            Table::open(path, dbf::OpenMode::Exclusive).alter(add, {});
            group.commit();
        }
        grid_.clear();
        Table t = Table::open(path);
        for (uint32_t r : taxengine::rows::ofYear(t, run_.year)) {
            const dbf::RecordView v = t.record(r);
            // The record number is kept with each grid line, since load and save address a
            // property by it.
            grid_.push_back({r, std::string(v.text("p_desc1")), v.number("total"), int(v.number("P_NO").toInt())});
        }
    } catch (const std::exception& e) {
        return failedTable("housepro", run_.code, e.what());
    }
    return std::nullopt;
}

int HouseProp::newSerial() const {
    Table t = Table::open(run_.employeeTable("housepro"));
    const int p = t.fieldIndex("P_NO");
    int64_t highest = 0;
    // deleted rows too: their serial may come back with a recall
    t.forEach([&](const dbf::RecordView& r) { highest = std::max(highest, r.number(p).toInt()); }, true);
    return int(highest + 1);
}

HouseEntry HouseProp::load(uint32_t recno) const {
    Table t = Table::open(run_.employeeTable("housepro"));
    const dbf::RecordView v = t.record(recno);
    HouseEntry e;
    auto text = [&](const char* f) { return std::string(v.text(f)); };
    auto number = [&](const char* f) { return boxText(v.number(f)); };
    e.p_desc1 = text("p_desc1");
    e.p_desc2 = text("p_desc2");
    const Decimal pin = v.number("pin");
    e.pin = pin.isZero() ? std::string() : boxText(pin);
    const int state = int(v.number("TDS12").toInt());
    // A stored number outside the list, such as 0 in a row never given a state, falls back to
    // kDefaultState.
    e.state = state >= 1 && state <= int(houseStates().size()) ? state : kDefaultState;
    e.tenant = text("tenant");
    e.pan_tenant = text("pan_tenant");
    e.letout = v.boolean(v.index("letout"));
    e.business = v.boolean(v.index("USE_BUS_PR"));
    e.do_pur = v.date("do_pur");
    e.tds = number("tds");
    e.tds_cert = number("tds_cert");
    e.actualrent = number("actualrent");
    e.mcd_value = number("mcd_value");
    e.u_realrent = number("u_realrent");
    e.prop_tax = number("prop_tax");
    e.p_interest = number("p_interest");
    e.arrearr = number("arrearr");
    e.u_r_rcd = number("u_r_rcd");
    e.builtup = v.number("builtup");
    e.landapp = v.number("landapp");
    for (int i = 0; i < 4; ++i) {
        e.nlender[size_t(i)] = text(("nlender" + std::to_string(i + 1)).c_str());
        e.plender[size_t(i)] = text(("plender" + std::to_string(i + 1)).c_str());
    }
    // The derived figures are worked out again from the boxes rather than read from the row, so
    // they agree with what is shown.
    computeProperty(e, run_.year);
    return e;
}

// Mode 3 deletes the record `recno`, mode 1 appends a row with `serial` and ignores the `recno`
// passed in, and any other mode rewrites `recno`. An exception before commit leaves the group
// uncommitted.
void HouseProp::save(int mode, const HouseEntry& entry, uint32_t recno, int serial) {
    // the property, the year's figures in assessee and the tds row
    dbf::WriteGroup group(run_.company);   // stored whole or not at all
    const std::string path = run_.employeeTable("housepro");
    {
        Table t = Table::open(path);
        if (mode == 3) {
            t.remove(recno);
        } else {
            HouseEntry e = entry;
            // Computed on a copy, so figures left over in the caller's entry are never stored.
            computeProperty(e, run_.year);
            if (mode == 1)
                recno = t.append({{"year", run_.year}, {"code", run_.code}, {"form_no", run_.form}, {"P_NO", serial}});
            const bool self = !e.letout;
            // Rent, tax and TDS boxes are stored as 0 for a self-occupied property, even if the
            // entry still holds values typed while it was let out. Arrears, recovered rent and
            // interest are stored either way.
            auto typed = [&](const std::string& box) { return self ? Decimal(0) : amountOf(box); };
            dbf::Assignments a = {
                {"p_desc1", e.p_desc1},
                {"p_desc2", e.p_desc2},
                {"pin", amountOf(e.pin)},
                {"builtup", e.builtup},
                {"landapp", e.landapp},
                {"tds", typed(e.tds)},
                {"tds_cert", typed(e.tds_cert)},
                {"actualrent", typed(e.actualrent)},
                {"mcd_value", typed(e.mcd_value)},
                {"u_realrent", typed(e.u_realrent)},
                {"prop_tax", typed(e.prop_tax)},
                {"aval", self ? Decimal(0) : e.aval},
                {"p_repair", self ? Decimal(0) : e.p_repair},
                {"arrearr", amountOf(e.arrearr)},
                {"u_r_rcd", amountOf(e.u_r_rcd)},
                {"arreaed", e.arreaed},
                {"total", e.total},
                {"p_interest", amountOf(e.p_interest)},
                {"state", houseStates()[size_t(std::clamp(e.state, 1, 35) - 1)]},
                {"tenant", e.tenant},
                {"pan_tenant", e.pan_tenant},
                {"TDS12", e.state},
                {"USE_BUS_PR", e.business},
                {"do_pur", e.do_pur},
                {"self_occ", self},
                {"letout", !self},
            };
            for (int i = 0; i < 4; ++i) {
                a.push_back({"nlender" + std::to_string(i + 1), e.nlender[size_t(i)]});
                a.push_back({"plender" + std::to_string(i + 1), e.plender[size_t(i)]});
            }
            t.replace(recno, a);
        }
    }
    // The block above has closed `housepro`, so this reads it afresh with the change in place. It
    // must come before commit, so that the property and the year's sums are stored together.
    writeYearFigures();
    group.commit();
}

// Sums the year's rows anew instead of adjusting the old totals, so a deletion needs no special
// case: with no property left, zeros are written.
void HouseProp::writeYearFigures() {
    std::vector<HouseRowFigures> rows;
    {
        Table t = Table::open(run_.employeeTable("housepro"));
        for (uint32_t r : taxengine::rows::ofYear(t, run_.year)) {
            const dbf::RecordView v = t.record(r);
            rows.push_back({v.number("total"), v.boolean(v.index("letout")), v.number("tds"), v.number("tds_cert")});
        }
    }
    const HouseYear y = houseYearFigures(rows);
    {
        Table a = Table::open(run_.zarelTable("assessee"));
        // Every `assessee` row of the employee and year gets the figures, whereas in `tds` only
        // the first row of the year does.
        for (uint32_t r : taxengine::rows::ofEmployee(a, run_.year, run_.code))
            a.replace(r, {{"p_in_house", y.p_in_house}, {"n_in_house", y.n_in_house}});
    }
    // The `tds` table is optional: without it, or without a row for the year, its figures are
    // passed over silently.
    if (auto tds = taxengine::rows::openIfThere(run_.employeeTable("tds")))
        if (auto r = taxengine::rows::firstOf(taxengine::rows::ofYear(*tds, run_.year)))
            tds->replace(*r, {{"tds_194i_h", y.tds}, {"d_194i_h", y.certificates}});
}

std::vector<std::string> HouseProp::close() {
    dbf::storedTogether(run_.company, [&] { taxengine::ctax(run_); });
    std::vector<std::string> out;
    // The swap hands the messages over and leaves run_.messages empty, so a second close does not
    // tell them again.
    out.swap(run_.messages);
    return out;
}

}  // namespace tav::incomeheads
