#pragma once
// The perquisite sheet of a month ("PERQUISITE") over the month's `mperks` row, its
// dialogs (accommodation, cars, the employer-less-employee heads, loans, stock options
// and other benefits), and the hand-back into the month page when it closes.
#include <memory>
#include <string>
#include <vector>

#include "salarysheets/sheetkit.h"

namespace tav::salarysheets {

inline constexpr const char* kPfNpsExcess = "PF / NPS MORE THAN LIMIT";

// The year's twelve rows of the employee's `mperks`, appended when the year has none;
// the row of `month`, or an empty Record when the year lacks it.
Record perquisiteRow(const taxengine::Run& run, int month);

struct PerquisiteLine {
    const char* caption;
    const char* box;     // control name
    const char* field;   // the `mperks` field it shows
    int dialog;          // perqwin<n>; 0: typed only
};
extern const std::vector<PerquisiteLine> kPerquisiteLines;

class PerquisiteSheet : public Sheet {
public:
    struct Setup {
        taxengine::Run run;
        int month = 0;
        Record tsalary, perks, empmast;
        int xcat = 0;
        Decimal rateHousing = Decimal(12), rateOther = Decimal(12), rateVehicle = Decimal(12);
    };
    explicit PerquisiteSheet(Setup s);

    std::string title() const override { return "PERQUISITE"; }
    const std::vector<Control>& controls() const override { return controls_; }
    std::string text(const std::string& control) const override;
    bool enabled(const std::string& control) const override;
    bool hasCloseBox() const override { return true; }

    void enter(const std::string& control) override;
    bool leave(const std::string& control, const std::string& text) override;
    void press(const std::string& control) override;
    void enterKey(const std::string& control) override { press(control); }
    bool closeBox() override;
    void childClosed() override { recompute(); }

    int lastMonth() const { return lastMonth_; }
    // true when the close opened the full-and-final settlement
    bool openedLeaves() const { return openedLeaves_; }
    const Record& perks() const { return s_.perks; }

private:
    void recompute();
    void openLine(const PerquisiteLine& l);
    const PerquisiteLine* lineOf(const std::string& box) const;

    Setup s_;
    int lastMonth_ = 0;
    bool yearly_ = true;   // the loans and the tax paid by the employer can be entered
    bool openedLeaves_ = false;
    std::vector<Control> controls_;
};

// A line's dialog; nothing when it cannot open (told through `ask`).
std::unique_ptr<Sheet> perquisiteDialog(int number, const PerquisiteSheet::Setup& s, const ui::Ask& ask);

// The opening from the month page of the active month: the sheet, or nothing with
// the reason told.
std::unique_ptr<PerquisiteSheet> openPerquisiteSheet(const ui::Ask& ask);

}  // namespace tav::salarysheets
