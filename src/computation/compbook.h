#pragma once
// The computation workbook's employee block: the income and tax of one employee of
// the open company and year, under the old method, then (in the years that have
// one) under the new method, then the tax, prepaid taxes, balance and the tax
// deducted month by month. Nothing here computes tax: the block lays out what the
// engine stored (the run reruns it first) and the sheet's own sums of what it lists.
//
// CompEmployee holds what a block reads of the employee's rows; compBlock lays it
// out from its row 1, the rows counted as the sheet's row counter counts them, and
// gives the block's own row where the next block starts.
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "certificates/picklist.h"
#include "computation/employee_rerun.h"
#include "platform/dbf/value.h"
#include "platform/money/decimal.h"
#include "platform/workbook/workbook.h"

namespace tav::computation {

// The workbook's and the text sheet's figures are two classes of one name: each in a
// namespace of its own, so that the two are never taken for one when linked.
inline namespace book {
// Numeric fields of a row by name; a field that is not there reads 0.
class Figures {
public:
    // The numeric fields of a table layout: names in small letters, their places in
    // the row, and the names' sorted order. Rows of one layout share it.
    struct Names {
        std::vector<std::string> names;
        std::vector<int> fields;     // the field's index in the table
        std::vector<int> sorted;     // positions of `names` in name order
        int find(std::string_view name) const;   // -1 when absent
    };

    Figures() = default;
    Figures(std::initializer_list<std::pair<const std::string, Decimal>> f);
    Figures(std::shared_ptr<const Names> names, std::vector<Decimal> values)
        : names_(std::move(names)), values_(std::move(values)) {}
    Decimal operator[](std::string_view name) const;
    void set(const std::string& name, Decimal v);

private:
    std::shared_ptr<const Names> names_;
    std::vector<Decimal> values_;
    std::map<std::string, Decimal, std::less<>> more_;   // names the layout lacks
};
}  // namespace book

// Which run writes the block: the two differ in a few labels and one row.
enum class RunKind {
    Picked,         // `ecomput`: the employees ticked in the Computation window
    OpenEmployee,   // `mcomput`: the employee open in the salary form
};

struct CompEmployee {
    std::string code;
    // heading (Windows-1252, as stored)
    std::string name, pan, fatherName;
    dbf::Date dob, joined, left;
    std::string add1, add2, add3, add4, add5;
    Decimal pin;
    int taxon = 0;   // 1 old, 2 new, 0 not chosen
    Figures a;       // the `assessee` row's figures

    // The year's salary rows that count: the first own row (empty employer name),
    // then the other employers' rows, each only when its taxable salary is not 0.
    std::optional<Figures> own;
    struct Employer {
        std::string name;
        Decimal taxable;
    };
    std::vector<Employer> others;

    Figures perks;   // year sums of the perquisite month rows
    std::array<std::vector<std::string>, 3> benefitDescs;   // o_desc_1 .. o_desc_3, gathered
    struct OtherAllowance {
        std::vector<std::string> descs;   // gathered over the months
        Decimal received, exempt;         // year sums
    };
    std::array<OtherAllowance, 10> otherAllowances;

    struct Property {
        std::string desc1, desc2;
        bool selfOccupied = false, unoccupied = false, letOut = false;
        Figures f;
    };
    std::vector<Property> houses;

    std::optional<Figures> otherSources;   // the year's `othersou` row
    struct Item {
        std::string particulars;
        Decimal amount;
    };
    // dividends, interest (the taxable kinds only), winnings, rentals, other income
    std::array<std::vector<Item>, 5> items;

    struct Rebate {
        std::string nature;
        Decimal invested, qualifying;
    };
    std::vector<Rebate> rebates;
    std::optional<Figures> ded80;   // the year's chapter VI-A row (a null amount reads 0)

    bool hasEmpmast = false;
    std::array<Decimal, 12> deducted{};   // t_ded1 .. t_ded12
    Decimal va80hhe;                      // the 80CCD(2) amount of the rerun, when the year has no VI-A row
};

// The distinct trimmed texts, blank ones passed over, in the order they first occur.
std::vector<std::string> gathered(const std::vector<std::string>& texts);

// What a workbook run reads once for all its employees: the folders in their
// spelling on disk, and the address lines of the year's `ass2` rows by code (the
// first row of a code).
struct CompRun {
    RunFolders folders;
    struct Address {
        std::string add4, add5;
    };
    std::map<std::string, Address> addresses;
    // Throws dbf::DbfError when `ass2` cannot be read.
    static CompRun read(const certificates::Context& c);
};

// Reads the block's rows of the employee after the rerun (a table only when the block
// shows something of it); false (and nothing more read)
// when the employee has no `assessee` row of the year. Adds `amtinv1` to a chapter
// VI-A table of 249 fields. Throws dbf::DbfError when a table cannot be read.
bool readCompEmployee(const certificates::Context& c, const CompRun& run, const std::string& code, CompEmployee& e);

// Whether the block is written at all: the employee's taxable salary is not 0.
bool hasBlock(const CompEmployee& e);

// The block from its row 1; `next` is its own row where the next block starts (one
// past its last row, as the row counter leaves it).
workbook::Sheet compBlock(const certificates::Context& c, const CompEmployee& e, RunKind kind, int& next);

// The sheet "Computation": its page setup and the widths of A to G.
workbook::PageSetup compPageSetup();
std::vector<double> compWidths();

}  // namespace tav::computation
