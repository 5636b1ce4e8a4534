#pragma once
// The allowance sheet of a month ("Allowances"): 22 heads, each opening its dialog,
// the total taxable, and the hand-back of the month's received, exempt and taxable
// totals into the month page. The dialogs edit the month's `tsalary` row in place;
// the other allowances keep their lines in `o_all`.
#include <memory>
#include <string>
#include <vector>

#include "salarysheets/sheetkit.h"

namespace tav::salarysheets {

struct AllowanceHead {
    const char* caption;
    const char* field;   // the taxable amount the sheet's box shows
    int dialog;          // allowin<n>
    bool opensOnFocus;   // the first eleven heads open their dialog when entered
};
extern const std::vector<AllowanceHead> kAllowanceHeads;

class AllowanceSheet : public Sheet {
public:
    // `row`: the month's `tsalary` row; `disabled`: the employee is differently abled.
    AllowanceSheet(taxengine::Run run, int month, Record row, bool disabled);

    std::string title() const override { return "Allowances"; }
    const std::vector<Control>& controls() const override { return controls_; }
    std::string text(const std::string& control) const override;
    bool hasCloseBox() const override { return true; }

    void enter(const std::string& control) override;
    bool leave(const std::string& control, const std::string& text) override;
    void press(const std::string& control) override;
    void escape() override { submit(); }
    bool closeBox() override;
    // The keyboard goes to Submit, whose arrival refreshes the total taxable.
    void childClosed() override {
        focusTo = "Submit";
        enter("Submit");
    }

    // Writes the totals into the month page, closes and hands the salary form back.
    void submit();
    const Record& row() const { return row_; }

private:
    void openHead(const AllowanceHead& h);

    taxengine::Run run_;
    int month_;
    Record row_;
    bool disabled_;
    Decimal totalShown_;
    std::vector<Control> controls_;
};

// A head's dialog; nothing when it cannot open (told through `ask`).
std::unique_ptr<Sheet> allowanceDialog(int number, const taxengine::Run& run, int month, const Record& row,
                                       bool disabled, const ui::Ask& ask);

// The opening from the month page of the active month: the sheet, or nothing with
// the reason told.
std::unique_ptr<AllowanceSheet> openAllowanceSheet(const ui::Ask& ask);

}  // namespace tav::salarysheets
