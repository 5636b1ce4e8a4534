/*
 * Shows employees in a grid where rows can be marked, then starts an output program for the marked
 * ones. A derived window's constructor passes a context and a pick list to the base, then calls
 * build() with its own boxes and outputs. The marks live in the window's PickList, which the model
 * reads and changes by reference. The checks run when the action button takes the focus; act()
 * then stores the typed values, sets xprints, closes the window and runs the chosen opener while a
 * FarrScope holds the marked codes. registerCertificateOpeners() ties program names to these
 * windows and to the writers, which take the codes from farr().
 */
#include "certificates/pickwindow_form.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QValidator>
#include <QVBoxLayout>

#include "certificates/form12ba.h"
#include "certificates/openers.h"
#include "certificates/form16text.h"
#include "certificates/partb.h"
#include "certificates/runprogress.h"
#include "platform/clock/clock.h"
#include "platform/dbf/together.h"
#include "platform/report/textprint.h"
#include "platform/ui/boxes.h"
#include "platform/ui/focuscheck.h"
#include "platform/ui/text.h"
#include "platform/ui/windows.h"
#include "shell/globals.h"
#include "shell/mainmenu.h"
#include "shell/openers.h"

namespace tav::certificates {

// ---------------------------------------------------------------- model

PickModel::PickModel(PickList& list, QObject* parent) : QAbstractTableModel(parent), list_(list) {}

// The cells have no children, so a valid parent gives zero, as Qt expects of a flat table model.
int PickModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : list_.size(); }
int PickModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

// Rows are read from the list at each call and nothing is cached, so a changed mark needs only
// dataChanged to appear. Text is held as CP1252 and converted here for display.
QVariant PickModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= list_.size() || role != Qt::DisplayRole) return {};
    const PickRow& r = list_.rows()[size_t(index.row())];
    switch (index.column()) {
        case 0: return r.marked ? QStringLiteral("X") : QString();
        case 1: return ui::fromCp1252(r.code);
        case 2: return ui::fromCp1252(r.name);
        default: return {};
    }
}

QVariant PickModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // Sections count from 0 and the row labels from 1, so the first employee shows 1.
    if (orientation == Qt::Vertical) return section + 1;
    static const char* const kHeads[] = {"X", "Code", "Name of the Employee"};
    return section >= 0 && section < 3 ? QString::fromLatin1(kHeads[section]) : QVariant();
}

void PickModel::toggle(int row) {
    if (row < 0 || row >= list_.size()) return;
    list_.toggle(row);
    emit dataChanged(index(row, 0), index(row, 0));
}

void PickModel::setAll(bool on) {
    // With no rows the last index below would be row -1, so an empty list returns before the
    // signal.
    if (list_.size() == 0) return;
    list_.setAll(on);
    emit dataChanged(index(0, 0), index(list_.size() - 1, 0));
}

// ---------------------------------------------------------------- the base

PickWindow::PickWindow(Context context, PickList list, const QString& title)
    : QWidget(nullptr, Qt::Window), context_(std::move(context)), list_(std::move(list)) {
    setWindowTitle(title);
    // The model keeps a reference, so it gets the member list_ and not the parameter `list`, which
    // has already been moved from.
    model_ = std::make_unique<PickModel>(list_);
    grid_ = new QTableView(this);
    // The model must be set before the selection model is connected below: setModel() gives the
    // view a new selection model, and a connection made to an earlier one would not see its
    // changes.
    grid_->setModel(model_.get());
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setColumnWidth(0, 30);
    grid_->setColumnWidth(1, 70);
    // The filter sees key presses before the view does, which lets Enter toggle a mark.
    grid_->installEventFilter(this);
    connect(grid_, &QTableView::clicked, this, [this](const QModelIndex& i) {
        // A click on the code or name leaves the mark alone; it only moves the current cell,
        // through the handler below.
        if (i.column() == 0) model_->toggle(i.row());
    });
    // the code and name columns never keep the focus: it goes back to the mark
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& now) {
        // Setting the current cell emits currentChanged again. That second call finds column 0 and
        // does nothing, which ends the recursion.
        if (now.isValid() && now.column() != 0) grid_->setCurrentIndex(model_->index(now.row(), 0));
    });
    selectAll_ = new QPushButton(QStringLiteral("Select All"), this);
    unselectAll_ = new QPushButton(QStringLiteral("Unselect All"), this);
    action_ = new QPushButton(QStringLiteral("View"), this);
    connect(selectAll_, &QPushButton::clicked, this, [this] { model_->setAll(true); });
    connect(unselectAll_, &QPushButton::clicked, this, [this] { model_->setAll(false); });
    // runChecks() returns the box that should take the focus, or null when no check fails.
    ui::onFocusCheck(action_, [this] { return runChecks(); });
    ui::connectChecked(action_, [this] { act(); });
    // Closing also deletes the window. The openers therefore hold it in a QPointer, which turns
    // null by itself, and act() copies what it needs before it calls close().
    setAttribute(Qt::WA_DeleteOnClose);
}

// To be called once, from the derived constructor, when the boxes in `extra` exist. defaultOutput
// must be a valid index into outputs, and the Options style needs at least one output, because the
// last option button anchors the tab order.
void PickWindow::build(QWidget* extra, std::vector<Output> outputs, int defaultOutput, ChoiceStyle style) {
    outputs_ = std::move(outputs);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_, 1);
    auto* marks = new QHBoxLayout;
    marks->addWidget(selectAll_);
    marks->addWidget(unselectAll_);
    marks->addStretch(1);
    layout->addLayout(marks);
    if (extra) layout->addWidget(extra);

    auto* bottom = new QHBoxLayout;
    auto* choice = new QGroupBox(QStringLiteral("Report on"), this);
    auto* choiceLayout = new QHBoxLayout(choice);
    if (style == ChoiceStyle::Options) {
        group_ = new QButtonGroup(this);
        for (size_t i = 0; i < outputs_.size(); ++i) {
            auto* b = new QRadioButton(outputs_[i].label, choice);
            b->setEnabled(outputs_[i].enabled);
            // The button's id is its index in outputs_, so checkedId() can be used directly as the
            // chosen output.
            group_->addButton(b, int(i));
            choiceLayout->addWidget(b);
            options_.push_back(b);
        }
        // idClicked, like the list's activated below, follows the user's action and not
        // setChecked() or setCurrentIndex(). chooseOutput() can therefore set the control without
        // being called back.
        connect(group_, &QButtonGroup::idClicked, this, [this](int id) { chooseOutput(id); });
    } else {
        outputList_ = new QComboBox(choice);
        for (const Output& o : outputs_) outputList_->addItem(o.label);
        choiceLayout->addWidget(outputList_);
        connect(outputList_, &QComboBox::activated, this, [this](int i) { chooseOutput(i); });
    }
    bottom->addWidget(choice);
    bottom->addStretch(1);
    bottom->addWidget(action_);
    layout->addLayout(bottom);
    // the action button comes last in the tab order, after the choice
    QWidget* lastChoice = outputList_ ? static_cast<QWidget*>(outputList_) : options_.back();
    setTabOrder(lastChoice, action_);
    // the default choice, with the caption the window opens with
    if (group_) group_->button(defaultOutput)->setChecked(true);
    if (outputList_) outputList_->setCurrentIndex(defaultOutput);
    // Setting the default above does not run chooseOutput(), so the caption is set here.
    // Form12baWindow, for example, opens with output 2 (Excel) chosen and the caption "View";
    // "Create" appears once chooseOutput(2) runs.
    action_->setText(QStringLiteral("View"));
    resize(620, 520);
    focusMarks();
}

// Gives an index into outputs_, or -1 when nothing is chosen or build() has not yet made a
// control.
int PickWindow::chosenOutput() const {
    if (group_) return group_->checkedId();
    return outputList_ ? outputList_->currentIndex() : -1;
}

void PickWindow::chooseOutput(int index) {
    // A refused index returns before the control or the caption is touched. In PartBWindow
    // chooseOutput(0) names the disabled NotePad, so a call from code leaves Excel chosen.
    if (index < 0 || index >= int(outputs_.size()) || !outputs_[size_t(index)].enabled) return;
    if (group_) group_->button(index)->setChecked(true);
    if (outputList_) outputList_->setCurrentIndex(index);
    action_->setText(outputs_[size_t(index)].caption);
}

// The base window has no boxes of its own, so every failing check sends the focus to "Select All".
// Windows with the responsible person's boxes override this.
QWidget* PickWindow::boxOf(Check::Box) { return selectAll_; }

void PickWindow::focusMarks() {
    if (model_->rowCount() > 0) {
        // A current row is kept, so returning to the grid does not jump to the top. An empty grid
        // gets no current cell but still takes the focus.
        const int row = grid_->currentIndex().isValid() ? grid_->currentIndex().row() : 0;
        grid_->setCurrentIndex(model_->index(row, 0));
    }
    grid_->setFocus();
}

bool PickWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && grid_->currentIndex().isValid()) {
            model_->toggle(grid_->currentIndex().row());
            // Returning true consumes the key, so the view does not handle it as well. Enter
            // without a current cell falls through to the base class.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Passes the checks a null pointer when the window takes no responsible person. If the checks for
// Person and Date fail in that order, two messages appear and the date box is returned.
QWidget* PickWindow::runChecks() {
    const std::optional<Responsible> typed = typedResponsible();
    QWidget* focus = nullptr;
    // every failing check shows its message in turn; the focus goes to the last one's box
    for (const Check& c : actionChecks(typed ? &*typed : nullptr, list_, clock::today())) {
        ui::messagebox(ui::fromCp1252(c.message), c.flags);
        focus = boxOf(c.focus);
    }
    return focus;
}

void PickWindow::act() {
    // Storing comes first: when it fails, the window stays open with what was typed, and neither
    // xprints nor the run is touched.
    if (!store()) return;
    const int chosen = chosenOutput();
    // The output and the marked codes are copied into locals because the window may be gone before
    // the opener returns. For the same reason the signal at the end goes through the QPointer.
    const Output out = chosen >= 0 ? outputs_[size_t(chosen)] : Output{};
    // Must be set before the opener runs, since openers such as f12ba read it to decide whether to
    // print. It is set even when no row is marked.
    shell::globals().xprints = out.printer;
    std::vector<std::string> codes = list_.markedCodes();
    QPointer<PickWindow> self(this);
    close();
    // Stays empty when no row is marked, the output names no program or runOpener() returns false.
    // ran() is still emitted then, with an empty string.
    QString program;
    if (!codes.empty() && !out.program.empty()) {
        // The scope has to live across runOpener(), because the writers take the marked codes from
        // farr() during that call.
        FarrScope scope(std::move(codes));
        if (shell::runOpener(out.program)) program = QString::fromStdString(out.program);
    }
    if (self) emit self->ran(program);
}

// ---------------------------------------------------------------- pf12ba

Form12baWindow::Form12baWindow(Context context, PickList list)
    : PickWindow(std::move(context), std::move(list), QStringLiteral("Report Window")) {
    setObjectName(QStringLiteral("pf12ba"));
    // NotePad and Printer start the same opener, f12ba; only the printer flag, passed on through
    // xprints, tells them apart. Excel has its own opener and is the default, index 2.
    build(nullptr,
          {{QStringLiteral("NotePad"), QStringLiteral("View"), false, "f12ba"},
           {QStringLiteral("Printer"), QStringLiteral("Print"), true, "f12ba"},
           {QStringLiteral("Excel"), QStringLiteral("Create"), false, "ef12ba"}},
          2, ChoiceStyle::Options);
}

// ---------------------------------------------------------------- responsible person

ResponsibleBoxes::ResponsibleBoxes(const Responsible& r, QWidget* parent) : QWidget(parent) {
    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    person_ = new QLineEdit(ui::fromCp1252(r.person), this);
    // setMaxLength() also cuts text already in the box, so a stored name longer than 75 characters
    // would show shortened and be written back that way.
    person_->setMaxLength(75);
    person_->setStatusTip(QStringLiteral(" Enter Name of Person authorised to submit the return"));
    design_ = new QLineEdit(ui::fromCp1252(r.design), this);
    design_->setMaxLength(20);
    ui::fitToField(design_);
    design_->setStatusTip(QStringLiteral(" Enter Designation of Person authorised to submit the return"));
    date_ = new ui::DateBox(this);
    date_->setDate(r.date);
    date_->setStatusTip(QStringLiteral(" Enter date of prepration of the return"));
    form->addRow(QStringLiteral("Name of Person deducting tax"), person_);
    form->addRow(QStringLiteral("Designation"), design_);
    form->addRow(QStringLiteral("Date of Certificate"), date_);
}

// Reverses the constructor's conversion, from the boxes back to CP1252, with outer blanks removed.
// When the date box yields no date, a default dbf::Date is returned, so the checks and the store
// receive a complete Responsible.
Responsible ResponsibleBoxes::typed() const {
    Responsible r;
    r.person = ui::toCp1252(person_->text().trimmed());
    r.design = ui::toCp1252(design_->text().trimmed());
    r.date = date_->date().value_or(dbf::Date());
    return r;
}

namespace {

// Maps a failing check to its box for the windows that show ResponsibleBoxes. SelectAll has no box
// there and ends at the fallback, as would a value without a case.
QWidget* responsibleBox(ResponsibleBoxes* boxes, Check::Box box, QWidget* fallback) {
    switch (box) {
        case Check::Box::Person: return boxes->person();
        case Check::Box::Design: return boxes->design();
        case Check::Box::Date: return boxes->date();
        case Check::Box::SelectAll: break;
    }
    return fallback;
}

// The result becomes PartBWindow's answer from store(), so false keeps act() from closing the
// window.
bool storeResponsible(const Context& c, const Responsible& r) {
    return ui::guarded([&] { dbf::storedTogether(c.appDir, [&] { writeResponsible(c, r); }); });
}

// Receipt numbers: letters and digits, or digits, up to the kind's length.
class ReceiptValidator : public QValidator {
public:
    ReceiptValidator(ReceiptKind kind, QObject* parent) : QValidator(parent), kind_(kind) {}
    // There is no Intermediate state, so the line edit refuses a keystroke that makes the text
    // invalid. validReceipt() must therefore accept partly typed numbers too, or none could be
    // entered.
    State validate(QString& input, int&) const override {
        return validReceipt(kind_, input.toStdString()) ? Acceptable : Invalid;
    }

private:
    ReceiptKind kind_;
};

}  // namespace

// ---------------------------------------------------------------- printpartb

PartBWindow::PartBWindow(Context context, PickList list)
    : PickWindow(std::move(context), std::move(list), QStringLiteral("FORM 16 - PART B")) {
    setObjectName(QStringLiteral("printpartb"));
    // The call needs `this->` because the parameter `context` hides the accessor, and the
    // parameter has already been moved into the base.
    boxes_ = new ResponsibleBoxes(readResponsible(this->context()), this);
    // NotePad and Printer are shown disabled (the last `false`), so the default has to be 2, the
    // one output that can run.
    build(boxes_,
          {{QStringLiteral("NotePad"), QStringLiteral("View"), false, "ppartb", false},
           {QStringLiteral("Printer"), QStringLiteral("Print"), true, "ppartb", false},
           {QStringLiteral("Excel"), QStringLiteral("Create"), false, "neppartb"}},
          2, ChoiceStyle::Options);
}

std::optional<Responsible> PartBWindow::typedResponsible() const { return boxes_->typed(); }
QWidget* PartBWindow::boxOf(Check::Box box) { return responsibleBox(boxes_, box, selectAllButton()); }
bool PartBWindow::store() { return storeResponsible(context(), boxes_->typed()); }

// ---------------------------------------------------------------- nprint16, print16

Form16Window::Form16Window(Context context, PickList list, ReceiptKind kind)
    : PickWindow(std::move(context), std::move(list), QStringLiteral("Report Window")), kind_(kind) {
    setObjectName(kind == ReceiptKind::Receipt8 ? QStringLiteral("nprint16") : QStringLiteral("print16"));
    // Kept as a member because store() replaces only the four quarter numbers and hands the same
    // object back to writeReceipts().
    receipts_ = openReceipts(this->context(), kind_);
    auto* extra = new QWidget(this);
    auto* layout = new QVBoxLayout(extra);
    layout->setContentsMargins(0, 0, 0, 0);
    boxes_ = new ResponsibleBoxes(readResponsible(this->context()), extra);
    layout->addWidget(boxes_);
    auto* ack = new QGroupBox(QStringLiteral("Acknowledgement No."), extra);
    auto* grid = new QFormLayout(ack);
    for (int q = 0; q < 4; ++q) {
        quarters_[q] = new QLineEdit(ui::fromCp1252(receipts_.quarter[q]), ack);
        quarters_[q]->setMaxLength(kind == ReceiptKind::Receipt8 ? 8 : 15);
        // setValidator() does not take ownership, so the line edit is made the validator's parent
        // and deletes it.
        quarters_[q]->setValidator(new ReceiptValidator(kind, quarters_[q]));
        ui::fitToField(quarters_[q]);
        grid->addRow(QStringLiteral("Quarter %1").arg(q + 1), quarters_[q]);
    }
    layout->addWidget(ack);
    // Both outputs run the opener that belongs to the receipt kind; Screen and Printer differ only
    // in the flag that reaches it through xprints.
    const std::string program = kind == ReceiptKind::Receipt8 ? "npfile16" : "pfile16";
    build(extra,
          {{QStringLiteral("Screen"), QStringLiteral("View"), false, program},
           {QStringLiteral("Printer"), QStringLiteral("Print"), true, program}},
          0, ChoiceStyle::List);
}

std::optional<Responsible> Form16Window::typedResponsible() const { return boxes_->typed(); }
QWidget* Form16Window::boxOf(Check::Box box) { return responsibleBox(boxes_, box, selectAllButton()); }

bool Form16Window::store() {
    for (int q = 0; q < 4; ++q) receipts_.quarter[q] = ui::toCp1252(quarters_[q]->text().trimmed());
    // the person in `company` and the receipt numbers are stored together or not at all
    return ui::guarded([&] {
        dbf::storedTogether(context().appDir, [&] {
            writeResponsible(context(), boxes_->typed());
            writeReceipts(context(), kind_, receipts_);
        });
    });
}

// ---------------------------------------------------------------- openers

namespace {

// Keeps at most one window per slot. A live window is only brought to the front, with the company
// and list it was opened with; once it is closed the QPointer is null and the next call builds a
// new one.
template <class W, class... Args>
void openWindow(QPointer<W>& slot, Args... args) {
    if (!slot) {
        const Context c = currentContext();
        // A non-empty text is the reason for refusal: it is shown and no window is made.
        const std::string fault = refusedCompany(c);
        if (!fault.empty()) {
            ui::messagebox(ui::fromCp1252(fault), ui::style::Stop);
            return;
        }
        W* w = nullptr;
        // The list and the stored values are read while the window is constructed, so construction
        // runs inside guarded(). The slot is filled only on success, and after a failure the next
        // call starts afresh.
        if (!ui::guarded([&] { w = new W(c, PickList::ofYear(c), args...); })) return;
        slot = w;
        ui::centreInWorkArea(slot);
    }
    ui::bringToFront(slot);
}

}  // namespace

// The names in braces after each window's opener are the programs its enabled outputs can start.
void registerCertificateOpeners() {
    registerForm16TextOpeners();
    shell::registerOpener("pf12ba", [] {
        static QPointer<Form12baWindow> window;
        openWindow(window);
    }, {"f12ba", "ef12ba"});
    shell::registerOpener("nprint16", [] {
        // This slot is separate from the one of print16, so both kinds of Form16Window can be open
        // at once.
        static QPointer<Form16Window> window;
        openWindow(window, ReceiptKind::Receipt8);
    }, {"npfile16"});
    shell::registerOpener("print16", [] {
        static QPointer<Form16Window> window;
        openWindow(window, ReceiptKind::Ack15);
    }, {"pfile16"});
    shell::registerOpener("printpartb", [] {
        static QPointer<PartBWindow> window;
        openWindow(window);
    }, {"neppartb"});

    shell::registerOpener("f12ba", [] {
        const Context c = currentContext();
        std::unique_ptr<report::TextPrinter> printer;
        // act() has set xprints from the chosen output. For NotePad it is false, the pointer stays
        // null and f12ba() runs without a printer.
        if (shell::globals().xprints) printer = std::make_unique<report::QtTextPrinter>(shell::mainWindow());
        RunProgress progress(QStringLiteral("Form 12BA"));
        ui::guarded([&] { f12ba(c, farr(), printer.get(), progress.ask(ui::boxes()), progress.callback()); });
        // Stands outside guarded(), so xcode and xname are blanked after a failure caught there as
        // well.
        blankEmployee();
    });
    shell::registerOpener("ef12ba", [] {
        const Context c = currentContext();
        RunProgress progress(QStringLiteral("Form 12BA"));
        ui::guarded([&] { ef12ba(c, farr(), progress.ask(ui::boxes()), progress.callback()); });
        blankEmployee();
    });
    // Part B as a workbook; the earlier layout is started by no window
    for (const auto& [name, layout] : {std::pair{"neppartb", PartBLayout::Current}, {"eppartb", PartBLayout::Earlier}})
        shell::registerOpener(name, [layout] {
            // `layout` is captured by value because the loop's pair is gone when the opener runs:
            // neppartb keeps Current and eppartb keeps Earlier.
            const Context c = currentContext();
            RunProgress progress(QStringLiteral("Form 16 - PART B"));
            ui::guarded([&] {
                partBWorkbook(c, shell::globals().xcat, farr(), progress.ask(ui::boxes()), layout, progress.callback());
            });
            blankEmployee();
        });
}

}  // namespace tav::certificates
