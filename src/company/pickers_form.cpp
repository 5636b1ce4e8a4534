/*
 * Shows the picker window in its three kinds and carries the user's choice to openCompany or the
 * company form. The constructor builds the widgets, has openPicker fill `complist`, and passes the
 * resulting view to `apply`, which rereads the table into the grid and sets the focus; a year
 * chosen in the box takes the same path through chooseYear. The buttons act on the grid's current
 * row, read by currentCode. Once a choice is accepted the picker closes itself through
 * closeByButton, the only way `yearselc` accepts a close.
 */
#include "company/pickers_form.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <exception>

#include "company/opencompany.h"
#include "company/reindex_form.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/text.h"
#include "platform/ui/windows.h"
#include "shell/mainmenu.h"
#include "shell/openers.h"

namespace tav::company {

namespace {

// A free function because the base class needs the flags before `kind_` is set.
// CustomizeWindowHint drops the default title bar buttons, so the Modify and Delete windows get a
// title and a close button but no minimise or maximise.
Qt::WindowFlags flagsOf(PickerKind kind) {
    if (kind == PickerKind::Open) return Qt::Window | Qt::FramelessWindowHint;
    return Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
}


}  // namespace

CompanyPicker::CompanyPicker(PickerKind kind, QWidget* parent)
    : QWidget(parent, flagsOf(kind)),
      kind_(kind),
      model_(complistPath(), {{"ccode", "Code"}, {"cname", "Name"}}) {
    setObjectName(pickerName(kind));
    if (kind == PickerKind::Modify) setWindowTitle("Modify Company");
    else if (kind == PickerKind::Delete) setWindowTitle("Delete Company");
    else setWindowTitle(ui::productName());

    heading_ = new QLabel(kPickerHeading, this);
    years_ = new QComboBox(this);
    years_->setEditable(false);
    for (const std::string& y : pickerYears(kind)) years_->addItem(QString::fromStdString(y));

    grid_ = new QTableView(this);
    // Must come before the selectionModel() connection below: setModel gives the view a new
    // selection model, and a connection to an earlier one would not follow.
    grid_->setModel(&model_);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->hide();
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setMinimumSize(520, 260);
    grid_->installEventFilter(this);

    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* text) {
        auto* b = new QPushButton(text, this);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    if (kind == PickerKind::Open) {
        open_ = button("Open Company");
        modify_ = button("Modify Company");
        delete_ = button("Delete Company");
        new_ = button("New Company");
        connect(open_, &QPushButton::clicked, this, &CompanyPicker::onOpen);
        connect(new_, &QPushButton::clicked, this, &CompanyPicker::onNew);
    } else if (kind == PickerKind::Modify) {
        modify_ = button("Modify Company");
    } else {
        delete_ = button("Delete Company");
    }
    // Relies on the pointers of buttons that this kind does not make being null. The 2 and 3 end
    // up in `xchoice`.
    if (modify_) connect(modify_, &QPushButton::clicked, this, [this] { onHand(2); });
    if (delete_) connect(delete_, &QPushButton::clicked, this, [this] { onHand(3); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading_);
    layout->addWidget(years_);
    layout->addWidget(grid_);
    layout->addLayout(buttons);

    // only the Code column takes the focus
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& now) {
        // Moving to column 0 raises currentChanged again, but that second call finds column 0 and
        // stops.
        if (now.isValid() && now.column() != 0) grid_->setCurrentIndex(model_.index(now.row(), 0));
    });
    // a pick in the grid leads to the button, so that a second Enter uses it
    connect(grid_, &QTableView::clicked, this, [this](const QModelIndex&) {
        if (QPushButton* b = gridButton()) b->setFocus(Qt::OtherFocusReason);
    });

    // If the list cannot be made the window still comes up: `yearselc` with only New Company
    // usable, the others on their year box. front() is then the newest year in `yearselc` and the
    // oldest in the other two.
    PickerView view;
    try {
        view = company::openPicker(kind);
    } catch (const std::exception& e) {
        ui::messagebox(QString::fromStdString(std::string("The list of companies could not be made: ") + e.what()),
                       ui::style::Stop);
        view.boxYear = pickerYears(kind).front();
        view.rows = 0;
        view.buttonsEnabled = kind != PickerKind::Open;
        view.focus = kind == PickerKind::Open ? PickerFocus::NewCompany : PickerFocus::YearBox;
    }
    // Set before the connection below. `activated` also fires when the user picks the year already
    // shown, so in `yearselcm` a box on 2026-27 over a list of 2023-24 can be brought into step by
    // picking 2026-27 again.
    years_->setCurrentText(QString::fromStdString(view.boxYear));
    // only a choice of the user changes the year
    connect(years_, &QComboBox::activated, this, &CompanyPicker::chooseYearAt);
    apply(view);
}

QPushButton* CompanyPicker::gridButton() const {
    switch (kind_) {
        case PickerKind::Open: return open_;
        case PickerKind::Modify: return modify_;
        case PickerKind::Delete: return delete_;
    }
    return nullptr;
}

// Falls back to the first row when the grid has no current one; an empty list gives an empty code,
// which the callers answer as no company.
std::string CompanyPicker::currentCode() const {
    if (model_.rowCount() == 0) return {};
    const QModelIndex current = grid_->currentIndex();
    const int row = current.isValid() ? current.row() : 0;
    return ui::toCp1252(model_.data(model_.index(row, 0)).toString());
}

// Expects `complist` to be rebuilt already, as it only rereads it. The first row becomes current,
// so a button pressed at once acts on that company.
void CompanyPicker::apply(const PickerView& view) {
    try {
        model_.refresh();
    } catch (const std::exception& e) {
        ui::messagebox(QString::fromStdString(e.what()), ui::style::Stop);
    }
    if (model_.rowCount() > 0) grid_->setCurrentIndex(model_.index(0, 0));
    if (kind_ == PickerKind::Open) {
        // Only `yearselc` has all three of these buttons, hence the test of the kind; New Company
        // is never disabled.
        for (QPushButton* b : {open_, modify_, delete_}) b->setEnabled(view.buttonsEnabled);
        // not changed back by a later choice of a year with companies
        if (view.noCompanyHeading) heading_->setText(kNoCompanyHeading);
    }
    focusOn(view.focus);
}

void CompanyPicker::focusOn(PickerFocus focus) {
    QWidget* target = nullptr;
    switch (focus) {
        case PickerFocus::Grid: target = grid_; break;
        case PickerFocus::YearBox: target = years_; break;
        case PickerFocus::NewCompany: target = new_; break;
        case PickerFocus::Button: target = gridButton(); break;
    }
    if (target) target->setFocus(Qt::OtherFocusReason);
}

void CompanyPicker::chooseYearAt(int index) {
    const std::string year = years_->itemText(index).toStdString();
    try {
        apply(company::chooseYear(kind_, year));
    } catch (const std::exception& e) {
        ui::messagebox(QString::fromStdString(std::string("The list of companies could not be made: ") + e.what()),
                       ui::style::Stop);
    }
}

// openCompany calls back to close the picker midway, while it is still working, and the window
// deletes itself on close. Hence the QPointer, tested in the callback and again before the focus
// is moved. Any outcome but Opened leads to New Company.
void CompanyPicker::onOpen() {
    grid_->setFocus(Qt::OtherFocusReason);
    QPointer<CompanyPicker> self(this);
    const OpenReport report = openCompany(currentCode(), ui::boxes(), [self] {
        if (self) self->closeByButton();
    });
    if (report.outcome != OpenOutcome::Opened && self) focusOn(PickerFocus::NewCompany);
}

// When the hand-over is refused the picker stays open. Otherwise it closes first, and the form
// then finds its company and mode in the globals.
void CompanyPicker::onHand(int choice) {
    grid_->setFocus(Qt::OtherFocusReason);
    if (!handToCompanyForm(choice, currentCode(), ui::boxes())) {
        if (kind_ == PickerKind::Open) focusOn(PickerFocus::NewCompany);
        return;
    }
    closeByButton();
    showCompanyForm();
}

void CompanyPicker::onNew() {
    newCompanyChoice();
    closeByButton();
    showCompanyForm();
}

// The flag must be set before close(), which runs closeEvent at once; without it `yearselc` would
// ignore the close.
void CompanyPicker::closeByButton() {
    leaving_ = true;
    close();
}

void CompanyPicker::closeEvent(QCloseEvent* event) {
    // the year-and-company picker is left only through its buttons
    if (kind_ == PickerKind::Open && !leaving_) event->ignore();
    else event->accept();
}

// Returning true keeps Enter from the table, which only moves the focus to the button; other keys
// go on to the grid.
bool CompanyPicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (QPushButton* b = gridButton()) b->setFocus(Qt::OtherFocusReason);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Keeps at most one window of each kind, indexed by the enum's value (Open 0, Modify 1, Delete 2),
// so a new kind needs a larger array. A window still open is only brought to the front, its list
// not rebuilt; once closed and deleted its QPointer is null and the next call makes a fresh one.
CompanyPicker* showPicker(PickerKind kind) {
    static QPointer<CompanyPicker> windows[3];
    QPointer<CompanyPicker>& slot = windows[int(kind)];
    if (!slot) {
        slot = new CompanyPicker(kind);
        slot->setAttribute(Qt::WA_DeleteOnClose);
        ui::centreInWorkArea(slot);
    }
    slot->show();
    slot->raise();
    slot->activateWindow();
    return slot;
}

// The three picker names must match those pickerName returns.
void registerCompanyPickerOpeners() {
    shell::registerOpener("yearselc", [] { showPicker(PickerKind::Open); });
    shell::registerOpener("yearselcm", [] { showPicker(PickerKind::Modify); });
    shell::registerOpener("yearselcd", [] { showPicker(PickerKind::Delete); });
    shell::registerOpener("rindex", [] { openReindexWindow(); });
}

}  // namespace tav::company
