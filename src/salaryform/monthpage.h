#pragma once
// The salary form's month page: one controller for all twelve months. It holds the
// page's boxes, runs the page's rules on the events the widget forwards (entering and
// leaving a box, a click, Enter), loads the month from the stored rows and saves it.
// Tests drive it without a screen; the widget (monthpage_form.cpp) only forwards.
#include <QPointer>

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "salaryform/monthpages.h"

namespace tav::salaryform {

class MonthPageWidget;

// PF type list, by position; 0 when no item is chosen.
inline constexpr const char* kPfTypes[] = {"Statutory", "Recognised", "Unrecognised", "N.A."};
inline constexpr const char* kLockNotice = "Field disabled due to Tax adjusted for the month";
inline constexpr const char* kSaveCaption = "Save Salary ";
inline constexpr const char* kSaveCopyCaption = "Save Salary  and copy to consecutive Months";

// The provident fund by the PF rule: the type (0..4), the company's setting, the
// year, the PF wage and the amount the box holds; rounded to whole rupees.
Decimal pfByRule(int pfType, bool pfFixed, const Decimal& pfRate, const std::string& year, const Decimal& wage,
                 const Decimal& typed);
// The DA from its percentage of basic plus grade pay; the typed DA when the percentage is not above 0.
Decimal daFromPercent(const Decimal& basic, const Decimal& gradePay, const Decimal& percent, const Decimal& typed);

class MonthPageController : public MonthPage {
public:
    MonthPageController(int eno, MonthPageHost& host, QWidget* parent = nullptr);
    ~MonthPageController() override;

    // ---- MonthPage ----
    void prepare() override;
    void openLoad() override;
    void tabLoad() override;
    QWidget* widget() override;

    // ---- MonthBoxes ----
    int month() const override { return eno_; }
    Decimal value(std::string_view control) const override;
    void setValue(std::string_view control, const Decimal& v) override;
    void focus(std::string_view control) override;

    // ---- events, as the widget forwards them ----
    void type(std::string_view control, const Decimal& v);   // the user typed into a box
    void choosePfType(int position);                          // 0..4
    void enter(std::string_view control);
    void leave(std::string_view control);
    void click(std::string_view control);
    void pressEnter(std::string_view control);
    void save();       // SAVE
    void saveCopy();   // SAVE_COPY

    // ---- what the page shows ----
    int pfType() const { return pfType_; }
    bool taxLocked() const { return locked_; }
    // Hidden and disabled boxes cannot be entered.
    bool canEnter(std::string_view control) const;

    // All boxes, by lower-case control name.
    const std::map<std::string, Decimal>& boxes() const { return boxes_; }

private:
    void recompute();
    void leaveRule();
    void tdsRule();
    void daRule();
    void pfRule();
    void openSheet(const char* opener, bool withAllowTax);
    void load(bool tab);
    void store(bool copy);
    void refreshWidget();

    int eno_;
    MonthPageHost& host_;
    QWidget* parent_;
    std::map<std::string, Decimal> boxes_;
    int pfType_ = 0;
    bool locked_ = false;
    std::string focused_;
    QPointer<MonthPageWidget> widget_;
};

// Registers the month page's factory with the salary form.
void registerMonthPage();

}  // namespace tav::salaryform
