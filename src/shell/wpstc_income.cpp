#include "shell/wpstc_income.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/strings/strings.h"
#include "schema/calendar.h"
#include "shell/globals.h"
#include "shell/wpstc_format.h"

namespace tav::shell {
namespace {

// Interest cap of a self-occupied property bought or built on or after 1 April 1999,
// by assessment year; a year outside the calendar has the earlier cap.
constexpr calendar::Rule<int> kSelfOccupiedCaps[] = {
    {2010, 150000, "s. 24(b)"},
    {2015, 200000, "s. 24(b), Finance (No. 2) Act 2014"},
};
constexpr int kSelfOccupiedCapOtherYears = 150000;
// Bought or built before this day, or no date: the old cap for every year.
const dbf::Date kCapChangeDate(1999, 4, 1);
constexpr int kSelfOccupiedCapBefore1999 = 30000;

// 30 % to the nearest rupee.
Decimal thirtyPercent(Decimal amount) { return (amount * Decimal(3) / Decimal(10)).rounded(0); }

using strings::trimmed;

// The visible rows of a list table in the year, summed over one field.
Decimal yearSum(const std::string& listPath, const char* field) {
    const std::string year = trimmed(globals().xyear);
    dbf::Table t = dbf::Table::open(listPath);
    const int y = t.fieldIndex("year");
    const int f = t.fieldIndex(field);
    if (y < 0 || f < 0) throw dbf::DbfError(t.path() + ": no field year or " + field);
    Decimal sum;
    t.forEach([&](const dbf::RecordView& r) {
        if (trimmed(r.text(y)) == year) sum += r.number(f);
    });
    globals().vot_calcu = sum;
    return sum;
}

}  // namespace

// ---- house property ----

Decimal selfOccupiedInterestCap(const dbf::Date& purchased, const std::string& year) {
    if (purchased.isEmpty() || purchased < kCapChangeDate) return Decimal(kSelfOccupiedCapBefore1999);
    const std::string y = trimmed(year);
    const calendar::Rule<int>* c = calendar::ruleFor(kSelfOccupiedCaps, y);
    return Decimal(c ? c->value : kSelfOccupiedCapOtherYears);
}

void vcal(HousePropertyForm& f) { vcal(f, globals().xyear); }

void vcal(HousePropertyForm& f, const std::string& year) {
    const Decimal interest = sval1(f.vp_interest);
    if (f.voccu == 2) {
        const Decimal rent = sval1(f.vactualrent);
        const Decimal lettable = sval1(f.vmcd_value);
        const Decimal arrears = sval1(f.varrearr);
        f.vaval = Decimal::max(rent, lettable) - sval1(f.vu_realrent) - sval1(f.vprop_tax);
        f.vp_repair = f.vaval > Decimal(0) ? thirtyPercent(f.vaval) : Decimal(0);
        f.varreaed = thirtyPercent(arrears);
        f.vtotal = f.vaval - f.vp_repair - interest + (arrears - f.varreaed) + sval1(f.vu_r_rcd);
        return;
    }
    f.vaval = Decimal(0);
    f.vp_repair = Decimal(0);
    f.varreaed = Decimal(0);
    f.vtotal = -Decimal::min(interest, selfOccupiedInterestCap(f.vdo_pur, year));
}

// ---- other sources ----

OtherSourcesSetOff otherSourcesSetOff(Decimal total, Decimal race, Decimal winnings) {
    OtherSourcesSetOff s;
    if (total < Decimal(0)) {
        s.setOff = race > Decimal(0) ? Decimal::min(-total, race) : Decimal(0);
        s.lossOther = total + s.setOff;
    }
    s.raceBalance = race - s.setOff;
    s.chargeable = total + s.setOff + s.raceBalance + winnings;
    s.lossRace = race < Decimal(0) ? race : Decimal(0);
    return s;
}

OtherSourcesTables otherSourcesTables() {
    const Globals& g = globals();
    const std::string company = trimmed(g.xccode);
    const std::string employee = trimmed(g.xcode);
    if (!paths::isSafeCode(company)) throw std::invalid_argument(paths::refusedCodeMessage("company code", company));
    if (!paths::isSafeCode(employee))
        throw std::invalid_argument(paths::refusedCodeMessage("employee code", employee));
    const std::string dir = g.xwdir.empty() ? paths::appDir() : g.xwdir;
    const std::string zarel = paths::join({dir, company, "zarel"});
    return {paths::join({zarel, g.xform, employee, "othersou"}), paths::join({zarel, "assessee"})};
}

Decimal ot_calc(const std::string& listPath) { return yearSum(listPath, "net_income"); }
Decimal ot_calcw(const std::string& listPath) { return yearSum(listPath, "amount"); }

void not_calc(OtherSourcesForm& f) { not_calc(f, otherSourcesTables()); }

void not_calc(OtherSourcesForm& f, const OtherSourcesTables& tables) {
    const std::string year = trimmed(globals().xyear);
    const std::string code = trimmed(globals().xcode);

    dbf::Table sou = dbf::Table::open(tables.othersou);
    std::optional<uint32_t> row;
    {
        const int y = sou.fieldIndex("year");
        for (uint32_t r : sou.rows())
            if (y >= 0 && trimmed(sou.record(r).text(y)) == year) {
                row = r;
                break;
            }
    }
    // without a row of the year every head counts as 0
    auto head = [&](const char* name) { return row ? sou.record(*row).number(name) : Decimal(0); };

    f.vnet_in_race = f.vnet_in_rac;
    f.vtotal = head("dividend") + head("interest") + head("rentalinco") + head("others");
    f.vnet_in_winnings = head("winnings");
    const OtherSourcesSetOff s = otherSourcesSetOff(f.vtotal, f.vnet_in_race, f.vnet_in_winnings);
    f.vcy_l_adj_o = s.setOff;
    f.vloss_other = s.lossOther;
    f.vchg_income = s.chargeable;
    f.vloss_raceh = s.lossRace;

    if (row) {
        sou.replace(*row, {{"net_in_rac", f.vnet_in_rac},
                           {"in_race_ho", sval1(f.vin_race_ho)},
                           {"us57_race", sval1(f.vus57_race)},
                           {"total", f.vtotal},
                           {"twinnings", f.vnet_in_winnings},
                           {"cy_l_adj_o", f.vcy_l_adj_o},
                           {"loss_raceh", f.vloss_raceh},
                           {"loss_other", f.vloss_other}});
    }
    sou.close();
    f.label9 = sval2(f.vnet_in_rac);

    dbf::Table ass = dbf::Table::open(tables.assessee);
    const int ay = ass.fieldIndex("year");
    const int ac = ass.fieldIndex("code");
    if (ay < 0 || ac < 0) throw dbf::DbfError(ass.path() + ": no field year or code");
    const bool raceGain = s.raceBalance >= Decimal(0);
    const bool otherGain = f.vtotal > Decimal(0);
    const dbf::Assignments values = {
        {"t_other", f.vchg_income},
        {"in_winning", f.vnet_in_winnings},
        {"p_in_races", raceGain ? s.raceBalance : Decimal(0)},
        {"n_in_races", raceGain ? Decimal(0) : s.raceBalance},
        {"p_in_other", otherGain ? f.vtotal : Decimal(0)},
        // a loss left after the set-off stays a loss, for the engine to set off
        {"n_in_other", otherGain ? Decimal(0) : f.vloss_other},
    };
    // through the tag where the table has it: a pass over every employee costs a save
    // in proportion to the company
    if (ass.hasTag("yearcode")) {
        for (uint32_t r : ass.seekAll("yearcode", dbf::Value(strings::padded(year, 7) + code))) ass.replace(r, values);
        return;
    }
    for (uint32_t r : ass.rows()) {
        const dbf::RecordView v = ass.record(r);
        if (trimmed(v.text(ac)) == code && trimmed(v.text(ay)) == year) ass.replace(r, values);
    }
}

void ot_net(OtherSourcesForm& f) { ot_net(f, otherSourcesTables()); }

void ot_net(OtherSourcesForm& f, const OtherSourcesTables& tables) {
    f.vvnet_income = sval1(f.vamount) + sval1(f.vrentmt) - (sval1(f.vall_exp) + sval1(f.vretdepri));
    not_calc(f, tables);
}

}  // namespace tav::shell
