#pragma once
// "Report Window": the one frame of the register windows. A variant says which
// outputs it offers, its period, its lists and what an empty result does; the
// registers (register.h) gather the rows.
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "registers/register.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace tav::ui {
class DateBox;
}

namespace tav::registers {

struct WindowVariant {
    enum class Period { Year, ToToday, None };
    enum class Sections { None, A, B, C, D };
    enum class Xsec { KeepTrimmed, Salary, Empty, Transporter, Untouched };
    enum class Sheet { None, Workbook, Copy };
    enum class Criteria { None, CodeName, WithPan };   // "Code wise", "Name wise" (, "Without PAN")

    Register reg = Register::Datewise;
    std::string name;              // the window's own name ("ptdsdw")
    bool threeWay = true;          // "View" / "Print" / "Excel"; else "View" / "Print"
    int defaultOutput = 2;         // 0 Screen, 1 Printer, 2 Excel
    Period period = Period::Year;
    Sections sections = Sections::None;
    bool category = false;
    bool pickGrid = false;
    Xsec xsec = Xsec::KeepTrimmed;
    Sheet sheet = Sheet::Workbook;
    bool closesWhenEmpty = false;
    bool month = false;            // the "Month" list, which `xmonth` follows
    Criteria criteria = Criteria::None;
    bool testsEmpty = true;        // the master listings show an empty list too
    bool clearsVcorp = false;      // `vcorp` emptied on opening
};

// The variants by window name; nothing for a name that is none of them.
const WindowVariant* windowVariant(const std::string& name);
// The items of a section list.
std::vector<std::string> sectionItems(WindowVariant::Sections s);

class ReportWindow : public QWidget {
public:
    explicit ReportWindow(const WindowVariant& v, QWidget* parent = nullptr);
    ~ReportWindow() override;

    // The run button's action, after the date checks passed.
    void run();

    QComboBox* output() const { return output_; }
    QPushButton* button() const { return button_; }
    ui::DateBox* fromBox() const { return from_; }
    ui::DateBox* toBox() const { return to_; }
    QComboBox* sections() const { return sections_; }
    QComboBox* category() const { return category_; }
    QComboBox* order() const { return order_; }
    QComboBox* month() const { return month_; }
    QComboBox* criteria() const { return criteria_; }
    QTableWidget* grid() const { return grid_; }
    const std::vector<Payee>& payees() const { return payees_; }
    void selectAll(bool on);
    void toggle(int row);

private:
    QWidget* checkDates();
    void caption();
    void sectionPicked();
    void rebuildPayees();
    void showPayees();
    void toScreen(const Heading& h);
    void toPrinter(const Heading& h);
    void toSheet();

    WindowVariant v_;
    std::string year_;
    QComboBox* output_ = nullptr;
    QPushButton* button_ = nullptr;
    ui::DateBox *from_ = nullptr, *to_ = nullptr;
    QComboBox *sections_ = nullptr, *category_ = nullptr, *order_ = nullptr;
    QComboBox *month_ = nullptr, *criteria_ = nullptr;
    QTableWidget* grid_ = nullptr;
    std::vector<Payee> payees_;
    bool filling_ = false;
};

// Where a run's output goes instead of the preview, the printer and the file (tests):
// the register and the position of the output list (0 Screen, 1 Printer, 2 Excel).
using RegisterOutput = std::function<void(Register, int)>;
void setRegisterOutput(RegisterOutput output);

// Opens the named window, centred, in front.
ReportWindow* openRegisterWindow(const std::string& name);

}  // namespace tav::registers
