#pragma once
// Housekeeping of the masters of the open company and working year (`xccode`,
// `xyear`): deleting deductee masters in bulk (`bdoth`), carrying chosen deductee
// masters over from the previous year (`ytrans`) and deleting employees in bulk
// (`bdsal`).
//
// Each works on a pick list: a scratch copy of the master with one column as the
// mark, "X" when the user ticked the row. No deletion leaves anything behind that
// points to what it deleted: a deductee master that a payment of the year in its
// section names is kept, and so is an employee with tax deducted (or linked to a
// challan) in the working or the next year.
//
// The builders throw dbf::DbfError (with a message for the user) when the master
// cannot be read or the company code cannot name a folder.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/messagebox.h"

namespace tav::company {

struct PickRow {
    uint32_t recno = 0;    // in the pick list
    uint32_t source = 0;   // the master's row it was copied from (0: not kept)
    std::string code;
    std::string name;
    std::string section;   // deductee masters only
    bool ticked = false;
};

// The rows of a pick list in the order the window shows them; a mark is written to
// the pick list table as soon as it is set.
class PickList {
public:
    PickList() = default;
    PickList(std::string path, std::string markField, std::vector<PickRow> rows);

    const std::string& path() const { return path_; }
    const std::vector<PickRow>& rows() const { return rows_; }
    int size() const { return int(rows_.size()); }
    bool ticked(int row) const;
    void setTicked(int row, bool on);
    void toggle(int row);
    void setAll(bool on);
    std::vector<PickRow> tickedRows() const;

private:
    std::string path_;
    std::string markField_;
    std::vector<PickRow> rows_;
};

// First letter of each word upper case, the others lower case.
std::string capitalWords(std::string_view text);

// ---- Bulk Delete Other Master ----
// `<ccode>\t_mast`: the working year's masters of every section, in section and
// name order, the certificate field emptied as the mark.
PickList buildDeducteeDeletionList();

struct DeletionResult {
    bool nothingSelected = false;
    std::vector<std::string> deleted;
    std::vector<std::string> refused;
};
// Deletes the ticked masters, each only when no payment of the working year in its
// section names its code ("Entry exist for Code ..." otherwise), and only its own
// row. Nothing ticked: "Nothing has been selected".
DeletionResult deleteDeducteeMasters(const PickList& list, const ui::Ask& ask);

// ---- Master Transfer Others ----
// `<ccode>\t_mast`: code, name and the emptied certificate field of every master of
// the previous year, in table order.
PickList buildTransferList();

struct TransferResult {
    bool nothingSelected = false;
    std::vector<std::string> transferred;
    std::vector<std::string> skipped;   // the working year has them already
};
// False, after "Nothing has been Selected !", when no row is ticked.
bool checkTransferSelection(const PickList& list, const ui::Ask& ask);
// Copies each ticked master (the previous year's first of its code) into the
// working year, unless the year has that code in any section; then "Data
// Transfered".
TransferResult transferMasters(const PickList& list, const ui::Ask& ask);

// ---- Bulk Employee Master Delete ----
// `<ccode>\zarel\t_emast`: the working year's `assessee` rows with no taxable
// salary, in name order; and `t_mast` of the application folder with their
// RET_ADD (the mark), NAME and CODE.
PickList buildEmployeeDeletionList();

// For each ticked employee in turn (`xcode` set to it): refused when tax has been
// deducted from it, or linked to a challan, in the working or the next year;
// otherwise, after "Are you Sure to delete ...", its `assessee` and `empmast` rows
// of both years are deleted and both tables packed.
DeletionResult deleteEmployees(const PickList& list, const ui::Ask& ask);

}  // namespace tav::company
