#pragma once
// The full and final settlement of the last month of service ("Full & Final"):
// leave encashment, gratuity and the two pensions on the month's `tsalary` row, and
// their received and taxable amounts handed into the month page when it closes.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "salarysheets/sheetkit.h"

namespace tav::salarysheets {

class FullFinal : public Sheet {
public:
    // `tsalary`: the month's row; `empmast`: the employee's row of the year (its
    // dates are read afresh at every computation).
    FullFinal(taxengine::Run run, int month, Record tsalary, Record empmast, int xcat);

    std::string title() const override { return "Full & Final"; }
    const std::vector<Control>& controls() const override { return controls_; }
    std::string text(const std::string& control) const override;
    int choice(const std::string& control) const override;
    bool visible(const std::string& control) const override;
    std::string caption(const Control& c) const override;
    bool hasCloseBox() const override { return true; }

    bool leave(const std::string& control, const std::string& text) override;
    void pick(const std::string& control, int item) override;
    bool closeBox() override;

    // Boxes without a field: "Calculated Leave" and "Amount Specified".
    std::optional<Decimal> calculatedLeave() const { return calculated_; }
    Decimal amountSpecified() const { return specified_; }

private:
    void leaveRule();
    void gratuityRule();
    int kind() const;

    taxengine::Run run_;
    int month_;
    Record tsalary_, empmast_;
    int xcat_;
    std::optional<Decimal> calculated_;
    Decimal specified_;
    std::string yearRefused_;   // the year has no limits: nothing is computed
    std::vector<Control> controls_;
};

// The opening by the perquisite sheet as it closes: the dialog, or nothing with the
// reason told (the salary form is then given back).
std::unique_ptr<FullFinal> openFullFinal(const ui::Ask& ask);

// The page boxes the settlement fills, each from the `tsalary` field of its name.
extern const std::vector<std::pair<const char*, const char*>> kSettlementBoxes;

}  // namespace tav::salarysheets
