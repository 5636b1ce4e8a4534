#pragma once
// The salary form `msalary` of the current employee for the open year, without its
// window: the twelve month pages (made through the month page's factory), the months
// of service, the Tax Method list, the table upgrades of the opening, the refreshes of
// the summary panel and the panel's handlers. The window (msalary_form.h) forwards its
// events here; tests drive these methods without a screen.
#include <array>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include <QString>

#include "platform/ui/messagebox.h"
#include "salaryform/monthpages.h"
#include "salaryform/panel.h"
#include "taxengine/engine.h"
#include "taxengine/rollup.h"

class QWidget;

namespace tav::salaryform {

// Whether the year lets the user choose the regime (and shows the new regime's boxes).
bool regimeChoosable(std::string_view year);

inline constexpr const char* kNoPagesMessage =
    "The month pages of the salary form are not available in this build; the summary is shown without them.";

// What the frame asks of its window; every call has a default that does nothing.
class FrameView {
public:
    virtual ~FrameView() = default;
    // The page of month `eno` (its widget; null while no month page is registered).
    virtual void addPage(int /*eno*/, QWidget* /*page*/) {}
    virtual void showCaption(const QString&) {}
    virtual void showPageEnabled(int /*eno*/, bool) {}
    virtual void showActivePage(int /*eno*/) {}
    // The panel's boxes, the Tax Method list and the new regime's controls changed.
    virtual void showPanel() {}
    virtual void showFormEnabled(bool) {}
    // "Salary Detail" ends the form before the statement runs.
    virtual void closeForm() {}
};

class SalaryFrame : public MonthPageHost {
public:
    // The employee and year are the globals' (`xcode`, `xname`, `xyear`, `tax_on`).
    explicit SalaryFrame(ui::Ask ask, FrameView* view = nullptr);
    ~SalaryFrame() override;
    SalaryFrame(const SalaryFrame&) = delete;
    SalaryFrame& operator=(const SalaryFrame&) = delete;

    // ---- events ----
    // The opening, up to and without the first refresh on focus; pages go into
    // `pageParent` (the window's tabs). False after a message when the employee's
    // rows cannot be reached (the window then shows nothing to edit).
    bool open(QWidget* pageParent = nullptr);
    // The form got the focus: the roll-up and the engine, then the panel.
    void activated();
    // The window was enabled or disabled (a child form closing enables it).
    void enabledChanged(bool enabled);
    // The user picked the month's tab.
    void tabClicked(int eno);
    // The Tax Method list: 1 old, 2 new.
    void regimeChosen(int position);
    // Leaving "Relief u/s 89" with what it holds.
    void reliefLeft(Decimal amount);
    // The focus arrived on a read-only panel box ("Text16", "Text22", "Text23").
    void panelBoxEntered(std::string_view box);
    // A link of the panel (panelLinks()); nothing while its form does not exist.
    void linkClicked(std::string_view control);
    // "Computation in Excel".
    void computationInExcel();
    // "Salary Detail": the form closes, then the month-by-month statement runs.
    void salaryDetail();
    // The window is being destroyed.
    void closed();

    // ---- MonthPageHost ----
    void setCaption(const QString& caption) override;
    void refreshAfterSave() override;
    void setFormEnabled(bool enabled) override;

    // ---- what the window shows ----
    bool hasPages() const { return hasPages_; }
    MonthPage* page(int eno) const;
    bool pageEnabled(int eno) const { return service_.contains(eno); }
    const taxengine::ServiceMonths& service() const { return service_; }
    int activeMonth() const { return active_; }
    const QString& caption() const { return caption_; }
    int regime() const { return regime_; }
    bool regimeEnabled() const { return regimeEnabled_; }
    // "Total Income", "TAX", "Alternative Tax Regime", "u/s 115BAC", Text36, Text37, Command2
    bool newRegimeShown() const { return regimeEnabled_; }
    bool formEnabled() const { return formEnabled_; }
    const PanelBoxes& panel() const { return panel_; }
    static bool linkAvailable(std::string_view control);
    const EmployeeYear& who() const { return who_; }

private:
    taxengine::Run engineRun() const;
    // Shows what the engine had to say, each text once an event (a refresh runs the
    // roll-up and the engine, which may both fail alike); the next event tells again.
    void tell(const std::vector<std::string>& messages);
    void ctax();
    taxengine::RollupResult setmonth();
    void fill(unsigned sets);
    void refreshOnFocus();
    void upgradeSalaryTable();
    void loadServiceMonths();
    void makeActive(int eno);

    ui::Ask ask_;
    FrameView* view_;
    EmployeeYear who_;
    std::string name_;   // trimmed, Windows-1252
    std::array<std::unique_ptr<MonthPage>, 12> pages_;
    bool hasPages_ = false;
    taxengine::ServiceMonths service_;
    int active_ = 0;
    QString caption_;
    int regime_ = 1;
    bool regimeEnabled_ = false;
    bool formEnabled_ = true;
    bool opened_ = false;
    bool refreshing_ = false;
    std::set<std::string> told_;
    PanelBoxes panel_;
};

}  // namespace tav::salaryform
