#pragma once
// The registers of tax deducted and of deposits: what each gathers into its scratch
// table, what its workbook holds, and its layout. No widget here; the report window
// (register_form) reads the choices and calls these.
//
// A run builds its scratch table afresh in the company folder (`otrans` for the tax
// deducted, `tdp_trans` for the deposits); rows a filter discards are left deleted,
// so the layout and the count see only what remains. Nothing of the ledger or the
// masters is written.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dbf/value.h"
#include "platform/report/render.h"
#include "platform/workbook/workbook.h"

namespace tav::registers {

enum class Register {
    Datewise,             // ptdsdw
    Sectionwise,          // ptdssw
    Payeewise,            // ptdspw
    LowerRate,            // ptdslower
    DepositDatewise,      // ptdsdpd
    DepositSectionwise,   // ptdsdps
    Unadjusted,           // ppend_ad
    DueDatewise,          // ptbd_dw
    DueSectionwise,       // ptbd_sw
    LateDatewise,         // platedp
    LateSectionwise,      // platedpsw
    Transporter,          // ptds94c
    Summary,              // summary
    EmployeeMonth,        // ptdsemp
    ToBeDeducted,         // ptdsm
    EmployeeDetail,       // psdetail
    OtherDetail,          // podetail
};

enum class Category { NonCorporate, Corporate, All };
// "Non Corporate", "Corporate", "All": the list's texts, which `vcorp` receives.
std::string categoryText(Category c);

// One payee of the deductee-wise pick list.
struct Payee {
    bool ticked = false;
    std::string name, ocode, section;   // as stored in the master (section with its blanks)
};

// The listings' "Criteria": "Code wise", "Name wise", "Without PAN".
enum class Criteria { CodeWise, NameWise, WithoutPan };

struct Run {
    std::string ccode, year;   // the open company and assessment year
    dbf::Date from, to;
    std::string section;       // sectionwise registers: the list's item ("192", "194", "CONS")
    Category category = Category::All;
    std::vector<Payee> payees; // deductee-wise: the pick list in its order; the ticked ones count
    int month = 1;             // month windows: the financial-year month, 1 = April
    Criteria criteria = Criteria::NameWise;
};

// Where each register's rows go: "otrans" or "tdp_trans" in the company folder,
// "tot_mast" there, "temp" in its zarel folder, "SUMMARY" in the application folder.
std::string scratchTable(Register r);
// The scratch table's path.
std::string scratchPath(Register r);
// Builds the register's scratch table; returns the rows that remain.
uint32_t build(Register r, const Run& run);

// ---- the deductee-wise pick list ----
enum class PayeeOrder { Name, Code };
// The masters of the year: every one for "ALL", else those of exactly that section
// ("194" is not "194A"), in name or code order, none ticked.
std::vector<Payee> pickList(const std::string& year, const std::string& section, PayeeOrder order);

// ---- the salary month split ----
// Tax and cess of a month's salary tax: tax = total / (100 + cess rate) × 100 to the
// nearest rupee, cess the rest.
struct TaxSplit {
    Decimal tax, cess;
};
TaxSplit splitSalaryTax(Decimal totalTds, const std::string& year);

// ---- spreadsheet output ----
struct SheetSpec {
    std::string file;                    // in the application folder
    std::vector<std::string> columns;
    std::vector<std::string> headings;   // empty: the column names, not bold
};
// Nothing for the unadjusted register, which has no spreadsheet output.
const SheetSpec* sheetSpec(Register r);
// The scratch rows the spreadsheet gets, in its order.
std::vector<uint32_t> sheetRows(Register r);
// Writes the spreadsheet file of the last run into `folder`.
workbook::SaveResult exportSheet(Register r, const std::string& folder);

// ---- layouts ----
std::string layoutName(Register r);
struct Heading {
    std::string company, code, year, title;
    dbf::Date vsdate, vedate;
    std::string xsec, vcorp;
};
// The register's title line: "Tax Deducted - Datewise", "TDS Deposited - Section 194A".
// The month windows name their month (1 = April).
std::string title(Register r, const std::string& section, int month = 0);
report::Rendered render(Register r, const Heading& h, const report::Target& target);

}  // namespace tav::registers
