#pragma once
// The program's global state: one struct, members named as the program's
// procedures know them. Nothing here is saved; tests reset it with resetGlobals().
#include <QPointer>
#include <QWidget>
#include <string>

#include "platform/dbf/value.h"
#include "platform/money/decimal.h"

namespace tav::shell {

struct Globals {
    std::string xwdir;        // the application folder, native, ending in a separator
    std::string xyear;        // assessment year "2026-27"
    std::string xuser;        // signed-in user; blank disables the Company and CPC - TRACES pads
    std::string xccode;       // open company; blank disables the company pads
    std::string xcname;
    int xcat = 0;             // deductor category 1..16
    std::string xtanno;
    std::string xpanno;
    dbf::Date xl_date;
    std::string xuserid;      // portal sign-in of the open company
    std::string xpassword;    // protected form while stored; see the secrets layer
    std::string xitpassword;
    Decimal xpfrate;
    bool xpffix = false;
    Decimal int_hou = Decimal(12);
    Decimal int_oth = Decimal(12);
    Decimal int_veh = Decimal(12);
    int xchoice = 0;          // 1 new, 2 modify, 3 delete
    std::string xsec;         // four characters: "192 ", "194A", "CONS"
    std::string xsecd;
    std::string xxsec;        // section last chosen for the consolidated challan
    std::string xcode;        // current employee
    std::string xname;
    std::string xsex = "M";
    dbf::Date xdob;
    std::string xform = "FORM2D";
    int xstatus = 1;
    int tax_on = 1;           // 1 old regime, 2 new
    Decimal va80hhe;
    bool d80u = false;
    bool hrlac = false;
    Decimal hrlacamt;
    int xmnth = 0;
    int xmonth = 1;
    bool msalshow = false;
    bool emp = true;
    bool xprints = false;
    dbf::Date vsdate, vedate; // the period of the report window or paper return that ran last
    std::string vcorp;        // the category the register ran for, as its list shows it
    int vtaxstat = 1;
    int xslno = 0;
    Decimal vot_calcu;
    std::string mydoc;
    std::string xxyear;       // financial year chosen in the portal request form
    std::string stm1, stm2, stm3, stm4, stm5;   // lines wrapped by setstr
    std::string ver;          // version as five characters with two decimals
    int screenHeight = 0;
    // the period of the paper return that runs ("June 2025"); its days are vsdate, vedate
    std::string vper;

    // running windows that other windows and programs reach through these
    QPointer<QWidget> ded1, nrebate, ot_sources, houseprop, msalary, allowances, perquisite, pnbsal;
    QPointer<QWidget> print24q, print26q, print27q, pdatf24q, pdatf26q, pdatf27q, cpdatf26q;
    QPointer<QWidget> owebform;   // the maker's page or the tax diary: at most one of them
};

Globals& globals();
// Puts every global back to its default (tests; start-up).
void resetGlobals();

}  // namespace tav::shell
