#pragma once
// Form 16 as fixed-width text, from the rows the tax engine stored:
//   npfile16  Part A, Part B, the verification, the book-entry and challan annexures
//             and, where Part B refers to them, the salary, 80C and chapter VI-A
//             annexures;
//   ppartb    Part B alone, after the employee is recomputed;
//   pfile16   the earlier one-part certificate with its challan table.
// Each writes every picked employee's certificate, one after another, into
// report.rpt (copied to <ccode>.txt and shown in the text viewer) or to the printer.
// Lines end in CR LF, page breaks are form feeds, text is Windows-1252.
//
// The text is built from plain records (Certificate), so the layouts are pure
// functions; the reading of a run finds each person and each challan link through
// indexes built once for the run.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "certificates/certfigures.h"
#include "certificates/form12ba.h"
#include "certificates/picklist.h"
#include "platform/dbf/value.h"
#include "platform/money/decimal.h"
#include "platform/ui/messagebox.h"

namespace tav::dbf {
class Table;
class RecordView;
}  // namespace tav::dbf

namespace tav::report {
class TextPrinter;
}

namespace tav::certificates {

enum class Form16Kind {
    TwoPart,   // npfile16
    PartB,     // ppartb
    OnePart,   // pfile16
};

// Numeric fields of one row by name, from a fixed list of names (a field the table
// lacks reads 0): a row of many amounts read without a map of its own.
class Amounts {
public:
    explicit Amounts(const std::vector<const char*>* names = nullptr) : names_(names) {}
    void read(const dbf::Table& t, const dbf::RecordView& v);
    Decimal operator[](std::string_view name) const;
    void set(std::string_view name, Decimal value);

private:
    const std::vector<const char*>* names_;
    std::vector<Decimal> values_;
};

// The names read of the own salary row: the figures' fields and the allowances.
const std::vector<const char*>& ownSalaryAmounts();

// The figures of Part B by the item numbers of the two-part form, from the
// certificate figures: item 1 takes the other employers' salary as its part (e) and
// item 3 is 1 - 2; the standard deduction (4(c)), the tax's rebate and surcharge
// stand on lines of their own where they are not 0.
struct Figures {
    Decimal f1a, f1b, f1c, f1d, f1e, f2, f3, f4a, f4b, f4c, f5, f6, house, other, f7, f8, f80c, f10, f11, f12, f13,
        f14, f15, f16;
    Decimal rebate, surcharge;
    Decimal otherEmployersTds;   // tds of the year's salary rows of other employers
};
Figures figuresOf(const CertificateFigures& c, Decimal otherEmployersTds);

// One link of the person's monthly tax to a challan.
struct ChallanEntry {
    std::string code;      // the linked employee code
    int month = 0;         // 1 = April; 0 for the empty entry
    std::string ddno;      // deposit number
    std::string challan;   // challan serial
    std::string bsr;       // first 7 characters of the bank's code
    dbf::Date date;        // date of deposit
    Decimal amount;        // adj_amt
    // the one-part form's columns
    Decimal cheque;
    Decimal tax, sur, cess;   // the month's parts of the linked code
};

struct Item80C {
    std::string nature;
    Decimal invested, qualifying;
};

// Everything the layouts print of one employee.
struct Certificate {
    std::string code;
    std::string name, fname, mname;   // without trailing blanks
    std::string pan;                   // trimmed
    std::string n1;                    // designation, without trailing blanks
    statements::Figures assessee;      // the figures of the year's row the salary detail reads
    Amounts own{&ownSalaryAmounts()};  // the own salary row of the year
    std::string a52;                   // the other allowances' description (own row)
    // the chapter VI-A amounts the regime allows (moved here from the figures)
    statements::Figures chapterVIA;
    std::vector<Item80C> items80C;     // none when the regime allows no 80C deduction
    CertificateFigures figures;
    Figures f;
    // the person's tax deducted by quarter and in all, deposited through the links
    std::array<Decimal, 4> deductedQ{}, depositedQ{};
    Decimal deducted, deposited;
    dbf::Date from, to;   // period of employment within the year
    std::vector<ChallanEntry> challans;   // at least the empty entry
};

// The year's rows of a run read once: each code's first `assessee` row and its
// person (codes under one real PAN and the same name), each code's tax deducted and
// its month parts, dates of joining and leaving, and every challan link by code and
// month. Throws dbf::DbfError when a table cannot be read.
class Form16Year {
public:
    static Form16Year read(const Context& c, bool cheques);
    // The codes of the person of `code`, in code order (the code alone for a person
    // alone); empty when the year has no `assessee` row of the code.
    std::vector<std::string> personOf(const std::string& code) const;
    std::optional<uint32_t> assesseeRow(const std::string& code) const;

    struct EmployeeMonths {
        std::array<Decimal, 12> deducted{}, tax{}, sur{}, cess{};
        dbf::Date joined, left;
        bool present = false;   // the code has an `empmast` row of the year
    };
    const EmployeeMonths& months(const std::string& code) const;
    // The links of a code and month (1 .. 12) in the order of their tag.
    const std::vector<ChallanEntry>& links(const std::string& code, int month) const;

private:
    struct Code {
        uint32_t assessee = 0;
        std::string personKey;   // PAN and name; empty for a person alone
    };
    std::map<std::string, Code> codes_;
    std::unordered_map<std::string, std::vector<std::string>> persons_;
    std::unordered_map<std::string, EmployeeMonths> months_;
    std::unordered_map<std::string, std::array<std::vector<ChallanEntry>, 12>> links_;
};

// The certificate of `code`, read from the year's rows and the employee's folder;
// false (after the message "Salary not yet entered for the Employee Code ... !")
// when the year has no own salary row of the employee or no `assessee` row.
bool readCertificate(const Context& c, const Form16Year& year, const dbf::Table& assessee, const std::string& code,
                     Certificate& out, const ui::Ask& ask);

// The commissioner of income tax (TDS) of a TAN: three lines of 51 characters.
std::array<std::string, 3> commissionerLines(std::string_view tan);

// The period of employment within the financial year of `year`.
struct Period {
    dbf::Date from, to;
};
Period periodOf(const std::string& year, const dbf::Date& joined, const dbf::Date& left, bool hasRow);

// The texts of one employee, each ending with the page breaks of its layout.
//   receipts: the four quarters' receipt numbers (npfile16) or acknowledgement numbers
//   (pfile16); the TAN of ppartb's heading is the company's.
std::string npfile16Text(const Context& c, const Employer& e, const std::array<std::string, 4>& receipts,
                         const Certificate& s);
std::string ppartbText(const Context& c, const Employer& e, const Certificate& s);
std::string pfile16Text(const Context& c, const Employer& e, const std::array<std::string, 4>& acks,
                        const Certificate& s);

// The amount text of the verification: "4142/-    [ Rupees Four Thousand ... ]".
std::string certifiedSum(Decimal amount);

struct Form16Run {
    bool ran = false;           // false: refused, cancelled, or nothing written
    int certificates = 0;
    std::string output;         // the text copy shown
};

// The runs over `codes` in order. Printer mode (`printer` given): the printer
// dialog and the portrait check come first; a printer left in landscape gets "Set
// orientation as PORTRAIT" and nothing is written or printed. Screen mode:
// report.rpt in the application folder, copied to <ccode>.txt and shown.
//   ppartb first recomputes each employee (`xcat` is the company's category).
Form16Run npfile16(const Context& c, const std::vector<std::string>& codes, report::TextPrinter* printer,
                   const ui::Ask& ask, const Progress& progress = {});
Form16Run ppartb(const Context& c, const std::vector<std::string>& codes, int xcat, report::TextPrinter* printer,
                 const ui::Ask& ask, const Progress& progress = {});
Form16Run pfile16(const Context& c, const std::vector<std::string>& codes, report::TextPrinter* printer,
                  const ui::Ask& ask, const Progress& progress = {});

// Registers "npfile16", "ppartb" and "pfile16" with the menu's openers.
void registerForm16TextOpeners();

}  // namespace tav::certificates
