#pragma once
// Arithmetic of an employee's house-property and other-sources forms. A form hands
// its boxes over as one of the structs below, whose members are named as the form's
// controls: the procedures read the typed amounts (texts of digits, read with sval1,
// so an empty or non-numeric box counts as 0) and fill the result boxes with numbers.
// The other-sources procedures also read and write the employee's tables.
#include <string>

#include "platform/dbf/value.h"
#include "platform/money/decimal.h"

namespace tav::shell {

// ---- house property ----

struct HousePropertyForm {
    int voccu = 1;              // occupation list position: 1 "Self Occupied", 2 "Letout"
    std::string vactualrent;    // rent received or receivable
    std::string vmcd_value;     // annual lettable value
    std::string vu_realrent;    // unrealised rent
    std::string vprop_tax;      // taxes paid to the local authority
    std::string vp_interest;    // interest on borrowed capital
    std::string varrearr;       // arrears of rent received
    std::string vu_r_rcd;       // unrealised rent realised
    dbf::Date vdo_pur;          // date of purchase or construction
    // results
    Decimal vaval;              // annual value
    Decimal vp_repair;          // standard deduction for repairs
    Decimal varreaed;           // deduction from arrears
    Decimal vtotal;             // income from the property
};

// Fills vaval, vp_repair, varreaed and vtotal for the assessment year (the working
// year `xyear` unless one is given).
//  Let out: annual value = the larger of rent and lettable value, less unrealised
//  rent and taxes; repairs = 30 % of it when above 0; arrears deduction = 30 % of
//  the arrears (both to the nearest rupee); income = annual value - repairs -
//  interest + arrears - arrears deduction + unrealised rent realised.
//  Self-occupied: the interest as a loss, capped by the date of purchase and the year.
void vcal(HousePropertyForm& f);
void vcal(HousePropertyForm& f, const std::string& year);

// The cap on the interest of a self-occupied property.
Decimal selfOccupiedInterestCap(const dbf::Date& purchased, const std::string& year);

// ---- other sources ----

struct OtherSourcesForm {
    // the row being entered
    std::string vamount;
    std::string vrentmt;
    std::string vall_exp;
    std::string vretdepri;
    Decimal vvnet_income;
    // page 6 (race horses)
    Decimal vnet_in_rac;        // net income from race horses
    std::string vin_race_ho;
    std::string vus57_race;
    // the summary, 0 when the form opens
    Decimal vnet_in_race;
    Decimal vtotal;             // the four heads other than winnings and race horses
    Decimal vnet_in_winnings;
    Decimal vcy_l_adj_o;        // loss set off against race-horse income
    Decimal vloss_other;
    Decimal vchg_income;        // income chargeable under other sources
    Decimal vloss_raceh;
    std::string label9;         // caption: the race-horse income
};

// The set-off of a loss of the other heads against race-horse income.
struct OtherSourcesSetOff {
    Decimal setOff;             // cy_l_adj_o
    Decimal lossOther;          // loss_other: the loss left after the set-off (0 or less)
    Decimal raceBalance;        // race-horse income left after the set-off
    Decimal chargeable;         // income chargeable under other sources
    Decimal lossRace;           // loss_raceh: a race-horse loss (0 or less)
};
// `total` is the sum of the heads, `race` the race-horse income. Without a loss
// nothing is set off.
OtherSourcesSetOff otherSourcesSetOff(Decimal total, Decimal race, Decimal winnings);

// Where the other-sources procedures read and write.
struct OtherSourcesTables {
    std::string othersou;       // the employee's other-sources summary
    std::string assessee;       // the company's employee table
};
// The tables of the open company (`xccode`) and current employee (`xcode`). Throws
// std::invalid_argument with the refusal text when a code may not become a path.
OtherSourcesTables otherSourcesTables();

// Sum of `net_income` (ot_calc) or of `amount` (ot_calcw, the winnings) over the
// visible rows of the working year of a list table; also left in `vot_calcu`.
Decimal ot_calc(const std::string& listPath);
Decimal ot_calcw(const std::string& listPath);

// Recomputes the summary boxes from the first `othersou` row of the working year and
// writes them into that row and into the `assessee` row of the current employee and
// year (none written when there is no such row).
void not_calc(OtherSourcesForm& f, const OtherSourcesTables& tables);
void not_calc(OtherSourcesForm& f);

// The net income of the row being entered (amount + rent - expenses - depreciation),
// then not_calc.
void ot_net(OtherSourcesForm& f, const OtherSourcesTables& tables);
void ot_net(OtherSourcesForm& f);

}  // namespace tav::shell
