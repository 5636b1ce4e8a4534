/*
 * Puts one configurable window in front of all the registers: a variant looked up by name decides
 * which choices appear, and the constructor builds only those controls. Choices are kept partly in
 * the widgets and partly in the shell globals, which the constructor seeds and later picks update.
 * Pressing the button gathers both into a Run, builds the scratch table, and only then makes the
 * heading and sends the result to screen, printer or spreadsheet. That order matters, because the
 * spreadsheet export is given no rows and works from what the build left behind. An installed
 * output hook takes the place of the three output routes, but not of the build.
 */
#include "registers/register_form.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>

#include <map>

#include "company/tablekit.h"
#include "ledger/reportpreview.h"
#include "platform/clock/clock.h"
#include "platform/ui/boxes.h"
#include "platform/ui/focuscheck.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/text.h"
#include "platform/ui/windows.h"
#include "platform/workbook/opensaved.h"
#include "shell/globals.h"
#include "shell/mainmenu.h"
#include "shell/wpstc_dates.h"

namespace tav::registers {

namespace kit = company::kit;
using V = WindowVariant;

namespace {

// A function-local static, so the hook exists before its first use whatever the initialisation
// order. While it is empty, run() uses the window's own output routes.
RegisterOutput& outputHook() {
    static RegisterOutput o;
    return o;
}

// Built once on first use and constant afterwards, which lets windowVariant() hand out pointers
// into it. The first rows are positional and depend on the member order of WindowVariant: for
// "ptdssw", true and 2 make a three-way button with Excel preselected, and the later true, false
// give it a category list but no pick grid. A member inserted in the middle would shift these
// rows, while the rows with named members would keep their meaning.
const std::map<std::string, WindowVariant>& variants() {
    static const std::map<std::string, WindowVariant> m = [] {
        std::map<std::string, WindowVariant> out;
        // The key is taken from the variant's own name. emplace keeps the first entry, so a second
        // variant under the same name would be dropped without notice.
        auto add = [&](WindowVariant v) { out.emplace(v.name, v); };
        add({Register::Datewise, "ptdsdw"});
        add({Register::Sectionwise, "ptdssw", true, 2, V::Period::Year, V::Sections::A, true, false, V::Xsec::Salary});
        add({Register::Payeewise, "ptdspw", true, 2, V::Period::Year, V::Sections::D, false, true, V::Xsec::Empty});
        add({Register::LowerRate, "ptdslower", true, 2, V::Period::Year, V::Sections::None, false, false,
             V::Xsec::KeepTrimmed, V::Sheet::Copy, true});
        add({Register::DepositDatewise, "ptdsdpd", true, 2, V::Period::ToToday});
        add({Register::DepositSectionwise, "ptdsdps", true, 2, V::Period::ToToday, V::Sections::B, false, false,
             V::Xsec::Salary});
        add({Register::Unadjusted, "ppend_ad", false, 0, V::Period::Year, V::Sections::None, false, false,
             V::Xsec::KeepTrimmed, V::Sheet::None});
        add({.reg = Register::DueDatewise, .name = "ptbd_dw", .threeWay = false, .defaultOutput = 0,
             .sheet = V::Sheet::None, .clearsVcorp = true});
        add({.reg = Register::DueSectionwise, .name = "ptbd_sw", .threeWay = false, .defaultOutput = 0,
             .sections = V::Sections::A, .category = true, .xsec = V::Xsec::Salary, .sheet = V::Sheet::None});
        add({.reg = Register::LateDatewise, .name = "platedp", .defaultOutput = 0, .sheet = V::Sheet::Copy,
             .clearsVcorp = true});
        add({.reg = Register::LateSectionwise, .name = "platedpsw", .defaultOutput = 0, .sections = V::Sections::A,
             .category = true, .xsec = V::Xsec::Salary, .sheet = V::Sheet::Copy});
        add({.reg = Register::Transporter, .name = "ptds94c", .threeWay = false, .defaultOutput = 0,
             .xsec = V::Xsec::Transporter, .sheet = V::Sheet::None});
        add({.reg = Register::Summary, .name = "summary", .threeWay = false, .defaultOutput = 0,
             .sheet = V::Sheet::None});
        add({.reg = Register::EmployeeMonth, .name = "ptdsemp", .defaultOutput = 0, .period = V::Period::None,
             .xsec = V::Xsec::Untouched, .sheet = V::Sheet::Copy, .month = true, .criteria = V::Criteria::CodeName});
        add({.reg = Register::ToBeDeducted, .name = "ptdsm", .threeWay = false, .defaultOutput = 0,
             .period = V::Period::None, .xsec = V::Xsec::Untouched, .sheet = V::Sheet::None, .month = true,
             .criteria = V::Criteria::CodeName});
        // With testsEmpty off, a build that leaves no rows still goes on to the output instead of
        // ending in "No entry to display".
        add({.reg = Register::EmployeeDetail, .name = "psdetail", .threeWay = false, .period = V::Period::None,
             .xsec = V::Xsec::Untouched, .sheet = V::Sheet::Copy, .criteria = V::Criteria::WithPan,
             .testsEmpty = false});
        add({.reg = Register::OtherDetail, .name = "podetail", .threeWay = false, .period = V::Period::None,
             .sections = V::Sections::C, .xsec = V::Xsec::Untouched, .sheet = V::Sheet::Copy,
             .criteria = V::Criteria::WithPan, .testsEmpty = false});
        return out;
    }();
    return m;
}

void say(const QString& text, int icon = ui::style::Information) { ui::messagebox(text, ui::style::Ok + icon); }

}  // namespace

// Null for an unknown name; otherwise the pointer stays valid for as long as the program runs.
const WindowVariant* windowVariant(const std::string& name) {
    const auto it = variants().find(name);
    return it == variants().end() ? nullptr : &it->second;
}

// These texts are passed on unchanged as Run::section and as `xsec`, so they are values as well as
// labels. Their order matters too: the constructor relies on which item comes first or last.
std::vector<std::string> sectionItems(WindowVariant::Sections s) {
    static const std::vector<std::string> a = {"192",  "193",  "194",  "194A", "194B", "194C", "194D", "194H", "194I",
                                               "194J", "195",  "4LBA", "4LBB", "94IC", "194Q", "194R", "194T"};
    switch (s) {
        case V::Sections::A: return a;
        case V::Sections::B: {
            // The first 16 items run from "192" to "194R", leaving out only "194T", which goes
            // back in after "CONS". Adding a section to the list above means adjusting this count.
            std::vector<std::string> b(a.begin(), a.begin() + 16);
            b.push_back("CONS");
            b.push_back("194T");
            return b;
        }
        case V::Sections::C: {
            std::vector<std::string> c = {"ALL"};
            // Starting at begin() + 1 leaves out "192", the salary section, and "ALL" takes its
            // place as the first item.
            c.insert(c.end(), a.begin() + 1, a.end());
            return c;
        }
        // "ALL" must stay last here, since the constructor preselects the last item of this list.
        case V::Sections::D:
            return {"193", "194", "194A", "194B", "194C", "194D", "194H", "194I", "194J", "195", "ALL"};
        case V::Sections::None: break;
    }
    return {};
}

// The assessment year is taken from the globals once, here. A later change of the global year does
// not reach an open window, whose dates, pick list and run all use this copy.
ReportWindow::ReportWindow(const WindowVariant& v, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      v_(v), year_(shell::globals().xyear) {
    setWindowTitle("Report Window");
    shell::Globals& g = shell::globals();
    auto* grid = new QGridLayout(this);
    int row = 0;

    // the period
    if (v_.period != V::Period::None) {
        from_ = new ui::DateBox;
        to_ = new ui::DateBox;
        const dbf::Date start = shell::fydate(year_);
        // Variants with Period::Year end at the date fcdate() gives for the year; the other dated
        // variants end today.
        const dbf::Date end = v_.period == V::Period::Year ? shell::fcdate(year_) : clock::today();
        from_->setDate(start);
        to_->setDate(end);
        // Stored at once, so the globals match the boxes before the first run; run() reads the
        // boxes again.
        g.vsdate = start;
        g.vedate = end;
        grid->addWidget(new QLabel("From Date"), row, 0);
        grid->addWidget(from_, row, 1);
        grid->addWidget(new QLabel("To Date"), row, 2);
        grid->addWidget(to_, row++, 3);
    }
    // the month windows: the month shown is `xmonth` at once
    if (v_.month) {
        month_ = new QComboBox;
        for (int m = 1; m <= 12; ++m) month_->addItem(QString::fromStdString(kit::trim(shell::mntconv(m))));
        // Set by hand because the list is filled before its signal is connected, so the initial
        // selection of the first month reaches no handler.
        g.xmonth = 1;
        grid->addWidget(new QLabel("Month"), row, 0);
        grid->addWidget(month_, row, 1);
        // The list counts from 0 and `xmonth` from 1, with April first: picking June, index 2,
        // stores 3. Index -1 means no selection and is ignored.
        connect(month_, &QComboBox::currentIndexChanged, this, [this](int i) {
            if (i >= 0) shell::globals().xmonth = i + 1;
        });
    }
    if (v_.criteria != V::Criteria::None) {
        criteria_ = new QComboBox;
        criteria_->addItems({"Code wise", "Name wise"});
        if (v_.criteria == V::Criteria::WithPan) criteria_->addItem("Without PAN");
        criteria_->setCurrentIndex(1);
        // Beside a month list the criteria take columns 2 and 3 of the same row, and the row is
        // advanced once for both further down. Alone they start at column 0 and advance it
        // themselves.
        const int col = v_.month ? 2 : 0;
        grid->addWidget(new QLabel("Criteria"), row, col);
        grid->addWidget(criteria_, row, col + 1);
        if (!v_.month) ++row;
    }
    if (v_.month) ++row;

    if (v_.sections != V::Sections::None) {
        sections_ = new QComboBox;
        for (const std::string& s : sectionItems(v_.sections)) sections_->addItem(QString::fromStdString(s));
        if (v_.sections == V::Sections::D) sections_->setCurrentIndex(sections_->count() - 1);   // ALL
        grid->addWidget(new QLabel("Section"), row, 0);
        grid->addWidget(sections_, row, 1);
        // `activated` fires only when the user picks an item, not on setCurrentIndex(), so the
        // preselection above does not run sectionPicked() while the window is still being built.
        connect(sections_, &QComboBox::activated, this, [this] { sectionPicked(); });
    }
    if (v_.category) {
        category_ = new QComboBox;
        category_->addItems({"Non Corporate", "Corporate", "All"});
        category_->setCurrentIndex(2);
        category_->setEnabled(false);   // "192" is shown first
        grid->addWidget(new QLabel("Category"), row, 2);
        grid->addWidget(category_, row, 3);
    }
    if (sections_) ++row;
    if (v_.pickGrid) {
        order_ = new QComboBox;
        order_->addItems({"Name", "Code"});
        grid->addWidget(new QLabel("Deductee"), row, 2);
        grid->addWidget(order_, row++, 3);
        connect(order_, &QComboBox::activated, this, [this] { rebuildPayees(); });
        grid->addWidget(new QLabel("Type X to select Payee, Pls select same section payee at a time"), row++, 0, 1, 4);
        grid_ = new QTableWidget(0, 4);
        grid_->setHorizontalHeaderLabels({"X", "Code", "Section", "Name of the Payee"});
        grid_->verticalHeader()->hide();
        grid_->setSelectionMode(QAbstractItemView::SingleSelection);
        // Typing over a cell opens its editor, which is how an X is entered. showPayees() makes
        // the other columns read-only, so this affects the first column only.
        grid_->setEditTriggers(QAbstractItemView::AnyKeyPressed);
        for (int c = 0; c < 4; ++c) grid_->setColumnWidth(c, std::vector<int>{25, 130, 70, 350}[size_t(c)]);
        grid_->setMinimumSize(25 + 130 + 70 + 350 + 24, 260);
        grid->addWidget(grid_, row++, 0, 1, 4);
        connect(grid_, &QTableWidget::cellClicked, this, [this](int r, int c) {
            if (c == 0) toggle(r);
        });
        // Turns typed text into a tick: " x " becomes "X", and anything else clears the cell.
        // Writing the cell back raises itemChanged again, and `filling_` stops that second call.
        // The tick in `payees_` is what run() reads; the cell only shows it.
        connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) {
            if (filling_ || it->column() != 0) return;
            const bool on = it->text().trimmed().compare("X", Qt::CaseInsensitive) == 0;
            payees_[size_t(it->row())].ticked = on;
            filling_ = true;
            it->setText(on ? "X" : "");
            filling_ = false;
        });
        auto* buttons = new QHBoxLayout;
        auto* all = new QPushButton("Select All");
        auto* none = new QPushButton("Unselect All");
        buttons->addWidget(all);
        buttons->addWidget(none);
        buttons->addStretch();
        grid->addLayout(buttons, row++, 0, 1, 4);
        connect(all, &QPushButton::clicked, this, [this] { selectAll(true); });
        connect(none, &QPushButton::clicked, this, [this] { selectAll(false); });
        rebuildPayees();
    }

    // The positions have fixed meanings in run(): 0 screen, 1 printer, 2 spreadsheet. Excel must
    // therefore stay last, and a variant without a sheet cannot use 2 as its default output.
    output_ = new QComboBox;
    output_->addItems({"Screen", "Printer"});
    if (v_.sheet != V::Sheet::None) output_->addItem("Excel");
    output_->setCurrentIndex(v_.defaultOutput);
    grid->addWidget(new QLabel("Report on"), row, 0);
    grid->addWidget(output_, row, 1);
    button_ = new QPushButton("View");
    grid->addWidget(button_, row, 3);
    connect(output_, &QComboBox::activated, this, [this] { caption(); });
    ui::onFocusCheck(button_, [this] { return checkDates(); });
    ui::connectChecked(button_, [this] { run(); });

    // Brings `xsec` to the window's starting state without a pick. Salary matches the "192" its
    // section list shows first; Untouched leaves whatever an earlier window or menu step stored,
    // until a section is picked here.
    switch (v_.xsec) {
        case V::Xsec::KeepTrimmed: g.xsec = kit::trim(g.xsec); break;
        case V::Xsec::Salary: g.xsec = "192"; break;
        case V::Xsec::Empty: g.xsec.clear(); break;
        case V::Xsec::Transporter: g.xsec = "194C"; break;
        case V::Xsec::Untouched: break;
    }
    if ((v_.category && v_.reg == Register::Sectionwise) || v_.clearsVcorp) g.vcorp.clear();
    setMinimumWidth(fontMetrics().horizontalAdvance(windowTitle()) + 300);
    if (grid_) grid_->setFocus();
    else if (!from_) (month_ ? month_ : criteria_ ? criteria_ : output_)->setFocus();   // the first list
}

ReportWindow::~ReportWindow() = default;

// Returns the box at fault, or null when the dates are acceptable or the window has none. The
// checks do not stop at the first fault: with both boxes blank two messages appear and the To box
// is returned. The order is compared only when both dates are present, and equal dates pass,
// giving a one-day period.
QWidget* ReportWindow::checkDates() {
    QWidget* fault = nullptr;
    if (!from_) return fault;
    const int q = ui::style::Ok + ui::style::Question;
    if (from_->isBlank()) {
        ui::messagebox("From Date cannot be Blank !", q);
        fault = from_;
    }
    if (to_->isBlank()) {
        ui::messagebox("Date cannot be Blank !", q);
        fault = to_;
    }
    const auto f = from_->date(), t = to_->date();
    if (f && t && !f->isEmpty() && !t->isEmpty() && *t < *f) {
        ui::messagebox("Report Ending Date cannot be less than Starting Date !", q);
        fault = to_;
    }
    return fault;
}

void ReportWindow::caption() {
    const int i = output_->currentIndex();
    if (v_.threeWay) button_->setText(i == 0 ? "View" : i == 1 ? "Print" : "Excel");
    else button_->setText(i == 0 ? "View" : "Print");
}

// Keeps `xsec` in step with the list. The category is disabled for "192" but keeps its current
// entry, which run() still reads. With a pick grid the order goes back to Name first; that change
// raises no `activated`, so the list is rebuilt explicitly.
void ReportWindow::sectionPicked() {
    shell::Globals& g = shell::globals();
    g.xsec = sections_->currentText().toStdString();
    if (category_) category_->setEnabled(g.xsec != "192");
    if (v_.pickGrid) {
        if (order_) order_->setCurrentIndex(0);
        rebuildPayees();
        output_->setFocus();
    }
}

// Reads the pick list afresh, which drops every tick, since pickList() returns none ticked. A
// failed read leaves the list empty rather than showing the payees of the previous section, and
// run() then refuses to start.
void ReportWindow::rebuildPayees() {
    const PayeeOrder order = order_ && order_->currentIndex() == 1 ? PayeeOrder::Code : PayeeOrder::Name;
    try {
        payees_ = pickList(year_, sections_ ? sections_->currentText().toStdString() : "ALL", order);
    } catch (const std::exception& e) {
        payees_.clear();
        say(ui::fromCp1252(e.what()), ui::style::Exclamation);
    }
    showPayees();
}

// Grid row r stands for `payees_[r]`, and the tick handlers index by row, so the grid must not be
// sorted on its own. `filling_` keeps the itemChanged raised by each setItem() from being taken
// for typing. The table owns the items and deletes those it replaces.
void ReportWindow::showPayees() {
    filling_ = true;
    grid_->setRowCount(int(payees_.size()));
    for (size_t r = 0; r < payees_.size(); ++r) {
        const Payee& p = payees_[r];
        const QString cells[4] = {p.ticked ? "X" : "", ui::fromCp1252(p.ocode), ui::fromCp1252(p.section),
                                  ui::fromCp1252(p.name)};
        for (int c = 0; c < 4; ++c) {
            auto* it = new QTableWidgetItem(cells[c]);
            if (c > 0) it->setFlags(it->flags() & ~Qt::ItemIsEditable);
            grid_->setItem(int(r), c, it);
        }
    }
    filling_ = false;
}

// Changes the stored tick first and then the cell, under `filling_` so that the itemChanged
// handler does not process it again.
void ReportWindow::toggle(int row) {
    if (row < 0 || size_t(row) >= payees_.size()) return;
    payees_[size_t(row)].ticked = !payees_[size_t(row)].ticked;
    filling_ = true;
    grid_->item(row, 0)->setText(payees_[size_t(row)].ticked ? "X" : "");
    filling_ = false;
}

void ReportWindow::selectAll(bool on) {
    for (Payee& p : payees_) p.ticked = on;
    showPayees();
}

// Every early return leaves the globals `vcorp` and, for the pick grid, `xsec` as they were: they
// are set only after a build that goes on to output.
void ReportWindow::run() {
    shell::Globals& g = shell::globals();
    if (v_.pickGrid && std::none_of(payees_.begin(), payees_.end(), [](const Payee& p) { return p.ticked; })) {
        say("Nothing has been selected");
        grid_->setFocus();
        return;
    }
    // A box that yields no date gives an empty one. Windows without date boxes skip this, so their
    // Run carries the period already in the globals.
    if (from_) {
        g.vsdate = from_->date().value_or(dbf::Date());
        g.vedate = to_->date().value_or(dbf::Date());
    }
    Run r;
    r.ccode = kit::trim(g.xccode);
    r.year = year_;
    r.from = g.vsdate;
    r.to = g.vedate;
    if (sections_) r.section = sections_->currentText().toStdString();
    // A plain cast from the list position, so the items must keep the order of the enum: 0 Non
    // Corporate, 1 Corporate, 2 All. The criteria below depend on their order in the same way.
    if (category_) r.category = Category(category_->currentIndex());
    r.payees = payees_;
    if (month_) r.month = month_->currentIndex() + 1;
    if (criteria_) r.criteria = registers::Criteria(criteria_->currentIndex());
    const int position = output_->currentIndex();
    try {
        // The build replaces the scratch table even when the outcome is empty, so rows of an
        // earlier run are not available for output afterwards.
        if (build(v_.reg, r) == 0 && v_.testsEmpty) {
            say("No entry to display");
            if (v_.closesWhenEmpty) close();
            return;
        }
    } catch (const std::exception& e) {
        say(ui::fromCp1252(std::string("The register could not be made: ") + e.what()), ui::style::Exclamation);
        return;
    }
    // The heading has room for one section only. With payees of 194A and then 194C ticked it names
    // 194C, though both were passed to the build; hence the request on the window to select one
    // section at a time.
    if (v_.pickGrid) {
        // the section of the last payee taken
        for (const Payee& p : payees_)
            if (p.ticked) g.xsec = kit::trim(p.section);
    }
    if (category_) g.vcorp = category_->currentText().toStdString();
    else if (v_.pickGrid) g.vcorp = "All";

    // Must follow the two assignments above, because the heading copies `xsec` and `vcorp`, and
    // for the pick grid the title is made from `xsec` instead of the list's item.
    Heading h{kit::trim(g.xcname), r.ccode, year_, title(v_.reg, v_.pickGrid ? g.xsec : r.section, r.month),
              g.vsdate, g.vedate, g.xsec, g.vcorp};
    // The hook is called after a successful build, with the scratch table filled. The window
    // closes first for screen and printer, and stays open for the spreadsheet.
    if (outputHook()) {
        if (position == 0) g.xprints = false;
        if (position != 2) close();
        outputHook()(v_.reg, position);
        return;
    }
    if (position == 0) toScreen(h);
    else if (position == 1) toPrinter(h);
    else toSheet();
}

void ReportWindow::toScreen(const Heading& h) {
    shell::globals().xprints = false;
    close();
    try {
        // The register and heading are captured by value, so the drawing function depends neither
        // on this window, already closed, nor on the caller's local heading.
        ledger::previewReport([reg = v_.reg, h](const report::Target& t) { registers::render(reg, h, t); });
    } catch (const std::exception& e) {
        say(ui::fromCp1252(std::string("The register could not be shown: ") + e.what()), ui::style::Exclamation);
    }
}

void ReportWindow::toPrinter(const Heading& h) {
    // With WA_DeleteOnClose, Qt only schedules the deletion here, and the dialog's nested event
    // loop does not carry it out, so `v_` can still be read below. The dialog hangs on the main
    // window because this one is already hidden.
    close();
    QPrinter printer;
    QPrintDialog dialog(&printer, shell::mainWindow());
    if (dialog.exec() != QDialog::Accepted) return;
    try {
        registers::render(v_.reg, h, &printer);
    } catch (const std::exception& e) {
        say(ui::fromCp1252(std::string("The register could not be printed: ") + e.what()), ui::style::Exclamation);
    }
}

void ReportWindow::toSheet() {
    workbook::SaveResult saved;
    try {
        saved = exportSheet(v_.reg, kit::appFolder());
    } catch (const std::exception& e) {
        saved.message = e.what();
    }
    // After a failed save the window stays open, so another output can be chosen without entering
    // everything again.
    if (!saved.ok) {
        say(ui::fromCp1252(saved.message), ui::style::Exclamation);
        return;
    }
    // Copy variants only report where the file was written; the others go on to open it.
    if (v_.sheet == V::Sheet::Copy) {
        say(ui::fromCp1252(" Excel file created at " + saved.path + " ."));
        close();
        return;
    }
    // opened, or its path told where no program opens it; the run is over either way
    workbook::openSavedWorkbook(saved, ui::boxes());
    close();
}

// Applies to every register window, including those already open, because run() looks the hook up
// each time. Passing an empty one restores the built-in routes.
void setRegisterOutput(RegisterOutput output) { outputHook() = std::move(output); }

// Returns null for a name without a variant. The window has no parent and deletes itself on
// closing, so the caller must not delete it or keep the pointer beyond that.
ReportWindow* openRegisterWindow(const std::string& name) {
    const WindowVariant* v = windowVariant(name);
    if (!v) return nullptr;
    auto* w = new ReportWindow(*v);
    w->setAttribute(Qt::WA_DeleteOnClose);
    ui::centreOnScreen(w);
    ui::bringToFront(w);
    return w;
}

}  // namespace tav::registers
