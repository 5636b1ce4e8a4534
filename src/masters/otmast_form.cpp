/*
 * Builds the resident deductee window with its section grid, and registers the openers of the
 * section picker and of both master windows. A handler typically pulls the boxes into
 * ResidentMaster, runs one logic method, pushes the outcome back and follows the returned step. A
 * pick in the grid changes the section through the logic. If the shared section in the globals is
 * 195 when the window closes, the opener of the non-resident master is run, so the two windows
 * hand over through the globals. An opener keeps its master window until that closes and raises it
 * on a further request.
 */
#include "masters/otmast_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "masters/otmast95_form.h"
#include "masters/sectionpicker_form.h"
#include "platform/paths/paths.h"
#include "platform/ui/focuscheck.h"
#include "platform/ui/windows.h"
#include "platform/ui/tablemodel.h"
#include "shell/globals.h"
#include "shell/openers.h"

namespace tav::masters {

using namespace formkit;

// ---------------------------------------------------------------- the window

ResidentMasterWindow::ResidentMasterWindow(QWidget* parent)
    : MasterWindowBase({.codeLength = 16, .lowRateDecimals = 3, .certLength = 16}, parent), logic_(ask()) {
    setObjectName("otmast");
    start();
}

// The status line follows the focus; the boxes it reads go before the window's own
// QObject part, so it stops listening first.
ResidentMasterWindow::~ResidentMasterWindow() { disconnect(qApp, nullptr, this, nullptr); }

void ResidentMasterWindow::build() {
    sectionCode_ = new QLineEdit(this);
    sectionDesc_ = new QLineEdit(this);
    sectionCode_->setReadOnly(true);
    sectionDesc_->setReadOnly(true);
    sectionCode_->setMaximumWidth(60);
    selectSection_ = new QPushButton("Select Another Section", this);

    makeCodeAndName();
    // The loop variable is a reference to the pointer, so each new edit is stored in add_ itself.
    for (QLineEdit*& a : add_) {
        a = new QLineEdit(this);
        a->setMaxLength(25);
    }
    pin_ = new QLineEdit(this);
    // Shorter and empty pins are admitted as well; the pattern keeps out letters and a seventh
    // digit.
    pin_->setValidator(new QRegularExpressionValidator(QRegularExpression("\\d{0,6}"), pin_));
    state_ = new QComboBox(this);
    remark_ = new QLineEdit(this);
    remark_->setMaxLength(10);
    makePan();
    status_ = makeList(kResidentStatuses);
    category_ = new QComboBox(this);
    category_->setMinimumWidth(260);
    tdsAt_ = makeList(kResidentBases);
    makeRatesAndCertificate();
    makeButtonsAndList();
    // The grid starts hidden and without a model; showSectionGrid() supplies the model on first
    // use.
    grid_ = new QTableView(this);
    grid_->verticalHeader()->hide();
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->hide();
    statusLine_ = new QLabel(this);
    // a long status text must not widen the window under the user
    statusLine_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    selectSection_->setStatusTip("Select SECTION under which you want to create the master");
    code_->setStatusTip("Enter code(Any Identification Code)of the Payee upto five characters long & Press F2 for "
                        "Existing (Code & Party) & F1 for Section ");
    name_->setStatusTip("Enter name of the Payee");
    for (QLineEdit* a : add_) a->setStatusTip("Enter Payee's address (Max. 25 Characters)");
    pin_->setStatusTip("Enter the Pin Code of Payee's address ");
    state_->setStatusTip("Select State");
    remark_->setStatusTip("Enter Remarks");
    pan_->setStatusTip("Enter PAN No. of the Payee");
    status_->setStatusTip("Select the status of the Payee");
    category_->setStatusTip("Select Category");
    tdsAt_->setStatusTip("Select the rate of TDS");
    trate_->setStatusTip("Enter the rate");
    surcharge_->setStatusTip("Enter the Surcharge rate");
    cess_->setStatusTip("Enter the Cess rate");
    cert_->setStatusTip("Enter the certificate no. for LOW RATE of TDS");
    save_->setStatusTip("Click to save the record");
    cancel_->setStatusTip("Click to cancel all the entry");
    modify_->setStatusTip("Click to modify the record");
    delete_->setStatusTip("Click to delete the record");
    list_->setStatusTip("Double Click on Name to Modify or Delete The Master");

    auto* top = new QHBoxLayout;
    top->addWidget(label("SECTION"));
    top->addWidget(sectionCode_);
    top->addWidget(sectionDesc_, 1);
    top->addWidget(selectSection_);

    auto* boxes = new QGridLayout;
    int row = 0;
    addLine(boxes, row, "Code", code_);
    addLine(boxes, row, "Name", name_);
    addLine(boxes, row, "Address", add_[0]);
    for (int i = 1; i < 4; ++i) addLine(boxes, row, "", add_[i]);
    addLine(boxes, row, "Pin Code", pin_);
    addLine(boxes, row, "State", state_);
    addLine(boxes, row, "Remarks", remark_);
    addLine(boxes, row, "PAN No.", pan_, placeholders_);
    addLine(boxes, row, "Status", status_);
    addLine(boxes, row, "Category", category_);
    addLine(boxes, row, "TDS At", tdsAt_);
    boxes->addLayout(rateGrid(), row++, 1, 1, 2);
    addLine(boxes, row, "Certificate No.", cert_);

    auto* left = new QVBoxLayout;
    left->addLayout(boxes);
    left->addLayout(buttonRow());
    left->addStretch();

    auto* middle = new QHBoxLayout;
    middle->addLayout(left, 3);
    middle->addLayout(listColumn(), 2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addWidget(grid_);
    layout->addWidget(statusLine_);

    QWidget::setTabOrder(selectSection_, code_);
    chainTabOrder({code_, name_, add_[0], add_[1], add_[2], add_[3], pin_, state_, remark_, pan_, placeholders_,
                   status_, category_, tdsAt_, trate_, surcharge_, cess_, total_, lrate_, cert_, save_, cancel_,
                   modify_, delete_, list_, sort_});
}

void ResidentMasterWindow::wire() {
    for (QWidget* w : std::initializer_list<QWidget*>{status_, list_, grid_}) w->installEventFilter(this);
    wireShared();

    // If enterAdd1() fails, s stays a default step, the same value a logic method returns when it
    // has no box to send the focus to.
    ui::onFocusCheck(add_[0], [this]() -> QWidget* {
        pull();
        Step s;
        guarded([&] { s = logic_.enterAdd1(); });
        return widgetFor(s.focus);
    });
    // Enter in the name jumps over address, pin, state and remarks straight to the PAN, while Tab
    // still visits them in order.
    connect(name_, &QLineEdit::returnPressed, this, [this] { goLater(pan_); });

    // activated() comes from the user's picks and not from setCurrentIndex(), so the push() in
    // here cannot set the handler off again. The index counts from 0 and the logic from 1: the
    // third status arrives as 2 and is passed as 3.
    connect(status_, &QComboBox::activated, this, [this](int i) {
        pull();
        Step s;
        guarded([&] { s = logic_.leaveStatus(i + 1); });
        push();
        go(s);
    });
    connect(category_, &QComboBox::activated, this, [this](int i) {
        pull();
        Step s = logic_.clickCategory(i + 1);
        push();
        go(s);
    });

    // a master with payments closes the window, on reaching Delete as on pressing it
    ui::onFocusCheck(delete_, [this]() -> QWidget* {
        Step s;
        if (!guarded([&] { s = logic_.checkDelete(); })) return list_;
        // With no closing asked for, the null answer lets the focus stay on Delete.
        if (!s.close) return nullptr;
        go(s);
        return list_;   // the window closes; the press does nothing more
    });
    ui::connectChecked(delete_, [this] {
        // Reaching Delete may already have set the window closing through the check above; the
        // press that follows must then not delete anything.
        if (closing_) return;
        Step s;
        if (!guarded([&] { s = logic_.deleteMaster(); })) return;
        go(s);
    });

    connect(selectSection_, &QPushButton::clicked, this, &ResidentMasterWindow::showSectionGrid);
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    f1->setContext(Qt::WindowShortcut);
    connect(f1, &QShortcut::activated, this, &ResidentMasterWindow::showSectionGrid);
    connect(grid_, &QTableView::clicked, this,
            [this](const QModelIndex& index) { onSectionCell(index.row(), index.column()); });
    // Enter on a row, and a double click on either column, pick it as a click on its section does
    connect(grid_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        // A first click on the section column has already picked the row and hidden the grid, so
        // the visibility test prevents a second pick. A click on the description is ignored by
        // onSectionCell(), so its double click arrives with the grid still shown, and the fixed
        // column 0 makes it count.
        if (grid_->isVisible() && index.isValid()) onSectionCell(index.row(), 0);
    });

    // The new focus widget is null when the focus leaves the application, and it may belong to
    // another window. In both cases the last tip stays.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && isAncestorOf(now)) statusLine_->setText(now->statusTip());
    });
}

bool ResidentMasterWindow::ownEvent(QObject* watched, QEvent* event) {
    // Focus that returns with the window's activation or from a popup is not a new visit to the
    // box, so enterStatus() is not run for these two reasons.
    if (watched == status_ && event->type() == QEvent::FocusIn &&
        !(static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason ||
          static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason)) {
        pull();
        guarded([&] { logic_.enterStatus(); });
        push();
    } else if (watched == status_ && leaving(event)) {
        pull();
        Step s;
        guarded([&] { s = logic_.leaveStatus(status_->currentIndex() + 1); });
        push();
        // Just a Tab follows the box the logic names; after a mouse click the focus stays where
        // the user put it.
        if (leavingByTab(event)) go(s);
    } else if (watched == list_ && event->type() == QEvent::FocusIn) {
        guarded([&] { logic_.enterList(); });
        push();
    } else if (watched == grid_ && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // The event ends here, so neither the table view nor keyPressEvent() sees this Esc.
        grid_->hide();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Serves an Esc pressed while the grid is open but the focus is elsewhere in the window; with the
// focus on the grid, ownEvent() takes the key first.
void ResidentMasterWindow::keyPressEvent(QKeyEvent* event) {
    // Esc hides the section grid; the window gives no other key a function
    if (event->key() == Qt::Key_Escape && grid_->isVisible()) {
        grid_->hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ResidentMasterWindow::pullOwn() {
    ResidentMaster::Boxes& b = logic_.boxes;
    for (int i = 0; i < 4; ++i) b.add[size_t(i)] = textOf(add_[i]);
    b.pin = textOf(pin_);
    b.remark = textOf(remark_);
    logic_.statePos = state_->currentIndex() + 1;
    logic_.categoryPos = category_->currentIndex() + 1;
}

void ResidentMasterWindow::pushOwnTexts() {
    const ResidentMaster::Boxes& b = logic_.boxes;
    // The section boxes are filled here but not read in pullOwn(): they are read-only and change
    // through the logic.
    setText(sectionCode_, logic_.section());
    setText(sectionDesc_, logic_.sectionDesc());
    for (int i = 0; i < 4; ++i) setText(add_[i], b.add[size_t(i)]);
    setText(pin_, b.pin);
    setText(remark_, b.remark);
}

std::vector<QComboBox*> ResidentMasterWindow::ownLists() const { return {state_, category_}; }

void ResidentMasterWindow::pushOwnLists() {
    // The items go in before the position is set, since the index refers to them. Position 0
    // becomes index -1, no choice.
    setItems(state_, logic_.states());
    state_->setCurrentIndex(logic_.statePos - 1);
    std::vector<std::string> cats;
    for (const Category& c : logic_.categoryList()) cats.push_back(c.descript);
    setItems(category_, cats);
    category_->setCurrentIndex(logic_.categoryPos - 1);
}

void ResidentMasterWindow::pushOwnEnabling() {
    trate_->setEnabled(logic_.rateBoxesEnabled);
    total_->setEnabled(logic_.rateBoxesEnabled);
    // Surcharge and cess have a flag of their own here, so they can be closed while the rate stays
    // open.
    surcharge_->setEnabled(logic_.surchargeCessEnabled);
    cess_->setEnabled(logic_.surchargeCessEnabled);
    lrate_->setEnabled(logic_.lowRateEnabled);
    cert_->setEnabled(logic_.certEnabled);
    // The box is set up again just when the length the logic allows differs from the present one,
    // not at each push.
    if (cert_->maxLength() != logic_.certMaxLength) lettersAndDigits(cert_, logic_.certMaxLength);
}

QWidget* ResidentMasterWindow::ownWidgetFor(Box box) const {
    switch (box) {
    case Box::Add1: return add_[0];
    case Box::Category: return category_;
    default: return nullptr;
    }
}

void ResidentMasterWindow::showSectionGrid() {
    // The model is made once, with the window as its parent, and later calls refresh it. The
    // working folder from the globals comes before the program folder when it is set.
    if (!gridModel_) {
        const shell::Globals& g = shell::globals();
        const std::string app = g.xwdir.empty() ? paths::appDir() : g.xwdir;
        // The section has to stay column 0, because onSectionCell() takes no other column for a
        // pick.
        gridModel_ = new ui::TableModel(paths::join({app, "section"}),
                                        {{"section", "Section"}, {"desc", "Description"}}, {}, {}, this);
        grid_->setModel(gridModel_);
    }
    guarded([&] { gridModel_->refresh(); });
    grid_->show();
    grid_->setCurrentIndex(gridModel_->index(0, 0));
    grid_->setFocus(Qt::OtherFocusReason);
}

void ResidentMasterWindow::onSectionCell(int row, int column) {
    // A click on the description column leaves the grid open and picks nothing.
    if (column != 0) return;
    Step s;
    // The grid row is used as the index of the section, so the logic must count sections in the
    // order the grid shows them. If the pick fails, s stays a default step and the grid is still
    // hidden.
    guarded([&] { s = logic_.pickSection(size_t(row)); });
    grid_->hide();
    if (!s.close) push();
    go(s);
}

void ResidentMasterWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    if (opened_) {
        // Cleared before the opener runs, so a second close event cannot start it again. The
        // section is compared with its trailing blank because the globals hold it four characters
        // wide.
        opened_ = false;
        // a pick of section 195 in the grid leads on to that section's master
        if (shell::globals().xsec == "195 ") shell::runOpener("95otmast");
    }
}

// ---------------------------------------------------------------- openers

namespace {

// Keeps one window of a kind. The slot is a QPointer, which turns null by itself when the window
// is deleted on closing, so the next request builds a new one.
template <class W>
void openOnce(QPointer<W>& slot) {
    if (!slot) {
        auto* w = new W;
        // The result is known as soon as the constructor returns, since start() runs inside it. A
        // window that did not open is deleted here and never reaches the slot.
        if (!w->opened()) {
            delete w;
            return;
        }
        w->setAttribute(Qt::WA_DeleteOnClose);
        ui::centreInWorkArea(w);
        slot = w;
    }
    ui::bringToFront(slot);
}

}  // namespace

void registerMasterOpeners() {
    shell::registerOpener("secselcm", [] {
        auto* w = new SectionPickerWindow;   // a new picker each time
        w->setAttribute(Qt::WA_DeleteOnClose);
        ui::centreInWorkArea(w);
        ui::bringToFront(w);
    });
    shell::registerOpener("otmast", [] {
        // Static, so the slot outlives this call and the next request finds the same window.
        static QPointer<ResidentMasterWindow> window;
        openOnce(window);
    });
    shell::registerOpener("95otmast", [] {
        static QPointer<NonResidentMasterWindow> window;
        openOnce(window);
    });
}

}  // namespace tav::masters
