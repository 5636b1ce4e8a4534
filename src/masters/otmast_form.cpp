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
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "masters/otmast95_form.h"
#include "masters/sectionpicker_form.h"
#include "platform/paths/paths.h"
#include "platform/ui/focuscheck.h"
#include "platform/ui/windows.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/tablemodel.h"
#include "platform/ui/text.h"
#include "shell/globals.h"
#include "shell/openers.h"

namespace tav::masters {

// ---------------------------------------------------------------- helpers

namespace formkit {

std::string textOf(const QLineEdit* box) { return ui::toCp1252(box->text()); }

void setText(QLineEdit* box, const std::string& text) {
    const QString t = ui::fromCp1252(text);
    if (box->text() != t) box->setText(t);
}

Decimal numberOf(const QLineEdit* box) { return Decimal::parseOrZero(box->text().toStdString()); }

void setNumber(QLineEdit* box, Decimal value, int decimals) {
    setText(box, value.toString(decimals));
}

QLineEdit* rateBox(QWidget* parent, int decimals) {
    auto* box = new QLineEdit(parent);
    box->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\d{0,2}(\\.\\d{0,%1})?").arg(decimals)), box));
    box->setAlignment(Qt::AlignRight);
    box->setMaximumWidth(90);
    return box;
}

void lettersAndDigits(QLineEdit* box, int max) {
    const QValidator* old = box->validator();
    box->setMaxLength(max);
    box->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9]{0,%1}").arg(max)), box));
    if (old) const_cast<QValidator*>(old)->deleteLater();
}

bool leaving(const QEvent* event) {
    if (event->type() != QEvent::FocusOut) return false;
    const Qt::FocusReason r = static_cast<const QFocusEvent*>(event)->reason();
    return r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason;
}

bool leavingByTab(const QEvent* event) {
    return leaving(event) && static_cast<const QFocusEvent*>(event)->reason() == Qt::TabFocusReason;
}

void reportFailure(const std::exception& e) { ui::messagebox(QString::fromUtf8(e.what()), ui::style::Stop); }

void setItems(QComboBox* list, const std::vector<std::string>& items) {
    QStringList wanted;
    for (const std::string& s : items) wanted << ui::fromCp1252(s);
    QStringList shown;
    for (int i = 0; i < list->count(); ++i) shown << list->itemText(i);
    if (shown == wanted) return;
    list->clear();
    list->addItems(wanted);
}

}  // namespace formkit

using namespace formkit;

namespace {

constexpr Qt::WindowFlags kMasterFlags =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

QLabel* label(const char* text, QWidget* parent) { return new QLabel(QString::fromLatin1(text), parent); }

std::vector<std::string> asStrings(const auto& views) {
    std::vector<std::string> out;
    for (const auto& v : views) out.emplace_back(v);
    return out;
}

}  // namespace

// ---------------------------------------------------------------- the window

ResidentMasterWindow::ResidentMasterWindow(QWidget* parent) : QWidget(parent, kMasterFlags) {
    setObjectName("otmast");
    build();
    opened_ = guarded([&] { logic_.open(); });
    push();
    wire();
    goLater(code_);
}

void ResidentMasterWindow::build() {
    sectionCode_ = new QLineEdit(this);
    sectionDesc_ = new QLineEdit(this);
    sectionCode_->setReadOnly(true);
    sectionDesc_->setReadOnly(true);
    sectionCode_->setMaximumWidth(60);
    selectSection_ = new QPushButton("Select Another Section", this);

    code_ = new QLineEdit(this);
    lettersAndDigits(code_, 16);
    name_ = new QLineEdit(this);
    name_->setMaxLength(50);
    for (QLineEdit*& a : add_) {
        a = new QLineEdit(this);
        a->setMaxLength(25);
    }
    pin_ = new QLineEdit(this);
    pin_->setValidator(new QRegularExpressionValidator(QRegularExpression("\\d{0,6}"), pin_));
    state_ = new QComboBox(this);
    remark_ = new QLineEdit(this);
    remark_->setMaxLength(10);
    pan_ = new QLineEdit(this);
    pan_->setMaxLength(10);
    placeholders_ = new QComboBox(this);
    placeholders_->addItems({"PANNOTAVBL", "PANAPPLIED", "PANINVALID"});
    placeholders_->hide();
    status_ = new QComboBox(this);
    setItems(status_, asStrings(kResidentStatuses));
    category_ = new QComboBox(this);
    category_->setMinimumWidth(260);
    tdsAt_ = new QComboBox(this);
    setItems(tdsAt_, asStrings(kResidentBases));
    trate_ = formkit::rateBox(this, 4);
    surcharge_ = formkit::rateBox(this, 4);
    cess_ = formkit::rateBox(this, 4);
    total_ = formkit::rateBox(this, 4);
    lrate_ = formkit::rateBox(this, 3);
    cert_ = new QLineEdit(this);
    lettersAndDigits(cert_, 16);
    save_ = new QPushButton("Save", this);
    cancel_ = new QPushButton("Cancel", this);
    modify_ = new QPushButton("Modify", this);
    delete_ = new QPushButton("Delete", this);
    list_ = new QTreeWidget(this);
    list_->setColumnCount(2);
    list_->setRootIsDecorated(false);
    list_->setMinimumWidth(300);
    sort_ = new QComboBox(this);
    sort_->addItems({"NAME", "CODE"});
    grid_ = new QTableView(this);
    grid_->verticalHeader()->hide();
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->hide();
    statusLine_ = new QLabel(this);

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
    top->addWidget(label("SECTION", this));
    top->addWidget(sectionCode_);
    top->addWidget(sectionDesc_, 1);
    top->addWidget(selectSection_);

    auto* boxes = new QGridLayout;
    int row = 0;
    auto line = [&](const char* caption, QWidget* w, QWidget* extra = nullptr) {
        boxes->addWidget(label(caption, this), row, 0);
        boxes->addWidget(w, row, 1);
        if (extra) boxes->addWidget(extra, row, 2);
        ++row;
    };
    line("Code", code_);
    line("Name", name_);
    line("Address", add_[0]);
    for (int i = 1; i < 4; ++i) line("", add_[i]);
    line("Pin Code", pin_);
    line("State", state_);
    line("Remarks", remark_);
    line("PAN No.", pan_, placeholders_);
    line("Status", status_);
    line("Category", category_);
    line("TDS At", tdsAt_);
    auto* rates = new QGridLayout;
    rates->addWidget(label("Rate", this), 0, 0);
    rates->addWidget(trate_, 0, 1);
    rates->addWidget(label("Surcharge", this), 0, 2);
    rates->addWidget(surcharge_, 0, 3);
    rates->addWidget(label("Cess", this), 1, 0);
    rates->addWidget(cess_, 1, 1);
    rates->addWidget(label("Total Rate", this), 1, 2);
    rates->addWidget(total_, 1, 3);
    rates->addWidget(label("Low Rate", this), 2, 0);
    rates->addWidget(lrate_, 2, 1);
    boxes->addLayout(rates, row++, 1, 1, 2);
    line("Certificate No.", cert_);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {save_, cancel_, modify_, delete_}) buttons->addWidget(b);

    auto* left = new QVBoxLayout;
    left->addLayout(boxes);
    left->addLayout(buttons);
    left->addStretch();

    auto* right = new QVBoxLayout;
    right->addWidget(label("Double click to Modify or Delete", this));
    right->addWidget(list_, 1);
    auto* sortLine = new QHBoxLayout;
    sortLine->addWidget(label("Sort By", this));
    sortLine->addWidget(sort_);
    sortLine->addStretch();
    right->addLayout(sortLine);

    auto* middle = new QHBoxLayout;
    middle->addLayout(left, 3);
    middle->addLayout(right, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addWidget(grid_);
    layout->addWidget(statusLine_);

    QWidget::setTabOrder(selectSection_, code_);
    QWidget* order[] = {code_, name_, add_[0], add_[1], add_[2], add_[3], pin_, state_, remark_, pan_,
                        placeholders_, status_, category_, tdsAt_, trate_, surcharge_, cess_, total_, lrate_,
                        cert_, save_, cancel_, modify_, delete_, list_, sort_};
    for (size_t i = 0; i + 1 < std::size(order); ++i) QWidget::setTabOrder(order[i], order[i + 1]);
}

void ResidentMasterWindow::wire() {
    for (QWidget* w : std::initializer_list<QWidget*>{code_, name_, pan_, placeholders_, status_, tdsAt_, list_, grid_})
        w->installEventFilter(this);

    ui::onFocusCheck(name_, [this]() -> QWidget* {
        pull();
        Step s;
        guarded([&] { s = logic_.enterName(); });
        return widgetFor(s.focus);
    });
    ui::onFocusCheck(add_[0], [this]() -> QWidget* {
        pull();
        Step s;
        guarded([&] { s = logic_.enterAdd1(); });
        return widgetFor(s.focus);
    });
    connect(name_, &QLineEdit::returnPressed, this, [this] { goLater(pan_); });

    connect(placeholders_, &QComboBox::activated, this, [this](int i) {
        Step s = logic_.pickPlaceholder(i + 1);
        push();
        go(s);
    });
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
    connect(tdsAt_, &QComboBox::activated, this, [this](int i) {
        pull();
        Step s = logic_.applyTdsAt(i + 1, true);
        push();
        go(s);
    });
    connect(sort_, &QComboBox::activated, this, [this](int i) {
        Step s;
        guarded([&] { s = logic_.setSort(i == 1); });
        push();
        go(s);
    });
    connect(list_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        const int row = list_->indexOfTopLevelItem(item);
        Step s;
        guarded([&] { s = logic_.showMaster(size_t(row), false); });
        push();
        go(s);
    });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        const int row = list_->indexOfTopLevelItem(item);
        Step s;
        guarded([&] { s = logic_.showMaster(size_t(row), true); });
        push();
        go(s);
    });

    ui::onFocusCheck(save_, [this]() -> QWidget* {
        pull();
        Step s;
        guarded([&] { s = logic_.checkSave(); });
        push();
        return widgetFor(s.focus);
    });
    ui::connectChecked(save_, [this] {
        pull();
        Step s;
        if (!guarded([&] { s = logic_.save(); })) return;
        push();
        go(s);
    });
    ui::onFocusCheck(modify_, [this]() -> QWidget* {
        pull();
        Step s;
        guarded([&] { s = logic_.checkModify(); });
        push();
        return widgetFor(s.focus);
    });
    ui::connectChecked(modify_, [this] {
        pull();
        Step s;
        if (!guarded([&] { s = logic_.modify(); })) return;
        push();
        go(s);
    });
    ui::onFocusCheck(delete_, [this]() -> QWidget* {
        Step s;
        if (!guarded([&] { s = logic_.checkDelete(); })) return list_;
        if (!s.close) return nullptr;
        go(s);
        return list_;   // the window closes; the press does nothing more
    });
    ui::connectChecked(delete_, [this] {
        if (closing_) return;
        Step s;
        if (!guarded([&] { s = logic_.deleteMaster(); })) return;
        go(s);
    });
    connect(cancel_, &QPushButton::clicked, this, [this] {
        Step s = logic_.cancel();
        push();
        go(s);
    });

    connect(selectSection_, &QPushButton::clicked, this, &ResidentMasterWindow::showSectionGrid);
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    f1->setContext(Qt::WindowShortcut);
    connect(f1, &QShortcut::activated, this, &ResidentMasterWindow::showSectionGrid);
    connect(grid_, &QTableView::clicked, this,
            [this](const QModelIndex& index) { onSectionCell(index.row(), index.column()); });

    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && isAncestorOf(now)) statusLine_->setText(now->statusTip());
    });
}

bool ResidentMasterWindow::eventFilter(QObject* watched, QEvent* event) {
    if (pushing_ || closing_) return QWidget::eventFilter(watched, event);
    if (watched == code_ && leaving(event)) {
        pull();
        logic_.leaveCode();
        push();
    } else if (watched == name_ && leaving(event)) {
        pull();
        logic_.leaveName();
        push();
        if (leavingByTab(event)) goLater(pan_);
    } else if (watched == pan_ && leaving(event)) {
        pull();
        Step s;
        guarded([&] { s = logic_.leavePan(); });
        push();
        if (s.focus == Box::Pan || s.focus == Box::Placeholders) go(s);
    } else if (watched == placeholders_ && leaving(event) && logic_.placeholdersShown) {
        logic_.pickPlaceholder(placeholders_->currentIndex() + 1);
        push();
    } else if (watched == status_ && event->type() == QEvent::FocusIn &&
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
        if (leavingByTab(event)) go(s);
    } else if (watched == tdsAt_ && leaving(event)) {
        pull();
        Step s = logic_.applyTdsAt(tdsAt_->currentIndex() + 1, false);
        push();
        if (leavingByTab(event)) go(s);
    } else if (watched == list_ && event->type() == QEvent::FocusIn) {
        guarded([&] { logic_.enterList(); });
        push();
    } else if (watched == grid_ && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        grid_->hide();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ResidentMasterWindow::keyPressEvent(QKeyEvent* event) {
    // Esc hides the section grid; the window gives no other key a function
    if (event->key() == Qt::Key_Escape && grid_->isVisible()) {
        grid_->hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ResidentMasterWindow::pull() {
    ResidentMaster::Boxes& b = logic_.boxes;
    b.code = textOf(code_);
    b.name = textOf(name_);
    for (int i = 0; i < 4; ++i) b.add[size_t(i)] = textOf(add_[i]);
    b.pin = textOf(pin_);
    b.remark = textOf(remark_);
    b.pan = textOf(pan_);
    b.certNo = textOf(cert_);
    b.trate = numberOf(trate_);
    b.surcharge = numberOf(surcharge_);
    b.cess = numberOf(cess_);
    b.total = numberOf(total_);
    b.lrate = numberOf(lrate_);
    logic_.statePos = state_->currentIndex() + 1;
    logic_.status = status_->currentIndex() + 1;
    logic_.categoryPos = category_->currentIndex() + 1;
    logic_.basis = tdsAt_->currentIndex() + 1;
}

void ResidentMasterWindow::push() {
    pushing_ = true;
    const ResidentMaster::Boxes& b = logic_.boxes;
    setWindowTitle(QString::fromStdString(logic_.caption()));
    setText(sectionCode_, logic_.section());
    setText(sectionDesc_, logic_.sectionDesc());
    setText(code_, b.code);
    setText(name_, b.name);
    for (int i = 0; i < 4; ++i) setText(add_[i], b.add[size_t(i)]);
    setText(pin_, b.pin);
    setText(remark_, b.remark);
    setText(pan_, b.pan);
    setText(cert_, b.certNo);
    setNumber(trate_, b.trate, 4);
    setNumber(surcharge_, b.surcharge, 4);
    setNumber(cess_, b.cess, 4);
    setNumber(total_, b.total, 4);
    setNumber(lrate_, b.lrate, 3);

    for (QComboBox* c : {state_, status_, category_, tdsAt_, placeholders_, sort_}) c->blockSignals(true);
    setItems(state_, logic_.states());
    state_->setCurrentIndex(logic_.statePos - 1);
    status_->setCurrentIndex(logic_.status - 1);
    std::vector<std::string> cats;
    for (const Category& c : logic_.categoryList()) cats.push_back(c.descript);
    setItems(category_, cats);
    category_->setCurrentIndex(logic_.categoryPos - 1);
    tdsAt_->setCurrentIndex(logic_.basis - 1);
    placeholders_->setCurrentIndex(logic_.placeholderPos - 1);
    placeholders_->setVisible(logic_.placeholdersShown);
    sort_->setCurrentIndex(logic_.sortByCode ? 1 : 0);
    for (QComboBox* c : {state_, status_, category_, tdsAt_, placeholders_, sort_}) c->blockSignals(false);

    const Mode mode = logic_.mode();
    trate_->setEnabled(logic_.rateBoxesEnabled);
    total_->setEnabled(logic_.rateBoxesEnabled);
    surcharge_->setEnabled(logic_.surchargeCessEnabled);
    cess_->setEnabled(logic_.surchargeCessEnabled);
    lrate_->setEnabled(logic_.lowRateEnabled);
    cert_->setEnabled(logic_.certEnabled);
    if (cert_->maxLength() != logic_.certMaxLength) lettersAndDigits(cert_, logic_.certMaxLength);
    code_->setEnabled(mode == Mode::Add);
    save_->setEnabled(mode == Mode::Add);
    modify_->setEnabled(mode == Mode::Modify);
    delete_->setEnabled(mode == Mode::Modify);
    fillList();
    list_->setEnabled(logic_.listEnabled && mode != Mode::Modify);
    pushing_ = false;
}

void ResidentMasterWindow::fillList() {
    const std::vector<MasterRow>& rows = logic_.masters();
    std::vector<uint32_t> recnos;
    for (const MasterRow& r : rows) recnos.push_back(r.recno);
    const QStringList header = logic_.sortByCode ? QStringList{"Code", "Name"} : QStringList{"Name", "Code"};
    const bool sameHeader = list_->headerItem() && list_->headerItem()->text(0) == header[0];
    if (recnos == listed_ && sameHeader) return;
    listed_ = recnos;
    list_->clear();
    list_->setHeaderLabels(header);
    for (const MasterRow& r : rows) {
        const QString name = ui::fromCp1252(r.name), code = ui::fromCp1252(r.code);
        list_->addTopLevelItem(new QTreeWidgetItem(logic_.sortByCode ? QStringList{code, name} : QStringList{name, code}));
    }
    if (list_->topLevelItemCount() > 0) list_->setCurrentItem(list_->topLevelItem(0));
}

QWidget* ResidentMasterWindow::widgetFor(Box box) const {
    switch (box) {
    case Box::Code: return code_;
    case Box::Name: return name_;
    case Box::Add1: return add_[0];
    case Box::Pan: return pan_;
    case Box::Placeholders: return placeholders_;
    case Box::Status: return status_;
    case Box::Category: return category_;
    case Box::TdsAt: return tdsAt_;
    case Box::Rate: return trate_;
    case Box::Surcharge: return surcharge_;
    case Box::Cess: return cess_;
    case Box::TotalRate: return total_;
    case Box::LowRate: return lrate_;
    case Box::CertNo: return cert_;
    case Box::Save: return save_;
    case Box::Modify: return modify_;
    case Box::Delete: return delete_;
    case Box::List: return list_;
    default: return nullptr;
    }
}

void ResidentMasterWindow::goLater(QWidget* target) {
    if (!target) return;
    QPointer<QWidget> t(target);
    QTimer::singleShot(0, this, [t] {
        if (t && t->isEnabled() && t->isVisible()) t->setFocus(Qt::OtherFocusReason);
    });
}

void ResidentMasterWindow::go(const Step& step) {
    if (step.close) {
        closing_ = true;
        QTimer::singleShot(0, this, [this] { close(); });
        return;
    }
    goLater(widgetFor(step.focus));
}

void ResidentMasterWindow::showSectionGrid() {
    if (!gridModel_) {
        const shell::Globals& g = shell::globals();
        const std::string app = g.xwdir.empty() ? paths::appDir() : g.xwdir;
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
    if (column != 0) return;
    Step s;
    guarded([&] { s = logic_.pickSection(size_t(row)); });
    grid_->hide();
    if (!s.close) push();
    go(s);
}

void ResidentMasterWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    if (opened_) {
        opened_ = false;
        // a pick of section 195 in the grid leads on to that section's master
        if (shell::globals().xsec == "195 ") shell::runOpener("95otmast");
    }
}

// ---------------------------------------------------------------- openers

namespace {

template <class W>
void openOnce(QPointer<W>& slot) {
    if (!slot) {
        auto* w = new W;
        if (!w->opened()) {
            delete w;
            return;
        }
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->adjustSize();
        ui::centreOnScreen(w);
        slot = w;
    }
    ui::bringToFront(slot);
}

}  // namespace

void registerMasterOpeners() {
    shell::registerOpener("secselcm", [] {
        auto* w = new SectionPickerWindow;   // a new picker each time
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        w->activateWindow();
    });
    shell::registerOpener("otmast", [] {
        static QPointer<ResidentMasterWindow> window;
        openOnce(window);
    });
    shell::registerOpener("95otmast", [] {
        static QPointer<NonResidentMasterWindow> window;
        openOnce(window);
    });
}

}  // namespace tav::masters
