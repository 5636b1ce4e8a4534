#include "masters/otmast95_form.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "masters/otmast_form.h"
#include "platform/ui/focuscheck.h"
#include "platform/ui/text.h"

namespace tav::masters {

using namespace formkit;

namespace {

QLabel* label(const char* text, QWidget* parent) { return new QLabel(QString::fromLatin1(text), parent); }

}  // namespace

NonResidentMasterWindow::NonResidentMasterWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName("95otmast");
    build();
    opened_ = guarded([&] { logic_.open(); });
    push();
    wire();
    goLater(code_);
}

void NonResidentMasterWindow::build() {
    code_ = new QLineEdit(this);
    lettersAndDigits(code_, 5);
    name_ = new QLineEdit(this);
    name_->setMaxLength(50);
    pan_ = new QLineEdit(this);
    pan_->setMaxLength(10);
    placeholders_ = new QComboBox(this);
    placeholders_->addItems({"PANNOTAVBL", "PANAPPLIED", "PANINVALID"});
    placeholders_->hide();
    status_ = new QComboBox(this);
    for (std::string_view s : kNonResidentStatuses) status_->addItem(QString::fromLatin1(s.data(), int(s.size())));
    country_ = new QComboBox(this);
    ussec_ = new QComboBox(this);
    nature_ = new QComboBox(this);
    tdsAt_ = new QComboBox(this);
    for (std::string_view s : kNonResidentBases) tdsAt_->addItem(QString::fromLatin1(s.data(), int(s.size())));
    trate_ = formkit::rateBox(this, 4);
    surcharge_ = formkit::rateBox(this, 4);
    cess_ = formkit::rateBox(this, 4);
    total_ = formkit::rateBox(this, 4);
    total_->setReadOnly(true);
    lrate_ = formkit::rateBox(this, 4);
    cert_ = new QLineEdit(this);
    lettersAndDigits(cert_, 10);
    email_ = new QLineEdit(this);
    email_->setMaxLength(75);
    contact_ = new QLineEdit(this);
    contact_->setMaxLength(15);
    address_ = new QLineEdit(this);
    address_->setMaxLength(150);
    taxid_ = new QLineEdit(this);
    taxid_->setMaxLength(25);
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
    line("PAN No.", pan_, placeholders_);
    line("STATUS", status_);
    line("Country", country_);
    line("Under Section", ussec_);
    line("Nature of Remittance", nature_);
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
    line("Certificate No. u/s 197", cert_);
    line("Email ID *", email_);
    line("Contact Number *", contact_);
    line("Address *", address_);
    line("Tax/Unique identification number *", taxid_);
    auto* note = new QLabel(QString::fromLatin1(kNonResidentNote), this);
    note->setWordWrap(true);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {save_, cancel_, modify_, delete_}) buttons->addWidget(b);

    auto* left = new QVBoxLayout;
    left->addLayout(boxes);
    left->addWidget(note);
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

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 3);
    layout->addLayout(right, 2);

    QWidget* order[] = {code_,  name_,      pan_,      placeholders_, status_,   country_,  ussec_,
                        nature_, tdsAt_,    trate_,    surcharge_,    cess_,     total_,    lrate_,
                        cert_,   email_,    contact_,  address_,      taxid_,    save_,     cancel_,
                        modify_, delete_,   list_,     sort_};
    for (size_t i = 0; i + 1 < std::size(order); ++i) QWidget::setTabOrder(order[i], order[i + 1]);
}

void NonResidentMasterWindow::wire() {
    for (QWidget* w : std::initializer_list<QWidget*>{code_, name_, pan_, placeholders_, tdsAt_, trate_, surcharge_,
                                                      cess_, lrate_})
        w->installEventFilter(this);

    ui::onFocusCheck(name_, [this]() -> QWidget* {
        pull();
        Step s = logic_.enterName();
        return widgetFor(s.focus);
    });
    connect(placeholders_, &QComboBox::activated, this, [this](int i) {
        Step s = logic_.pickPlaceholder(i + 1);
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
        Step s;
        guarded([&] { s = logic_.showMaster(size_t(list_->indexOfTopLevelItem(item)), false); });
        push();
        go(s);
    });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        Step s;
        guarded([&] { s = logic_.showMaster(size_t(list_->indexOfTopLevelItem(item)), true); });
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
        push();
        return widgetFor(s.focus);
    });
    ui::connectChecked(delete_, [this] {
        Step s;
        if (!guarded([&] { s = logic_.deleteMaster(); })) return;
        push();
        go(s);
    });
    connect(cancel_, &QPushButton::clicked, this, [this] {
        Step s = logic_.cancel();
        push();
        go(s);
    });
}

bool NonResidentMasterWindow::eventFilter(QObject* watched, QEvent* event) {
    if (pushing_) return QWidget::eventFilter(watched, event);
    if (watched == code_ && leaving(event)) {
        pull();
        logic_.leaveCode();
        push();
    } else if (watched == name_ && leaving(event)) {
        pull();
        logic_.leaveName();
        push();
    } else if (watched == pan_ && leaving(event)) {
        pull();
        Step s = logic_.leavePan();
        push();
        if (s.focus != Box::Status || leavingByTab(event)) go(s);
    } else if (watched == placeholders_ && leaving(event) && logic_.placeholdersShown) {
        logic_.pickPlaceholder(placeholders_->currentIndex() + 1);
        push();
    } else if (watched == tdsAt_ && leaving(event)) {
        pull();
        Step s = logic_.applyTdsAt(tdsAt_->currentIndex() + 1, false);
        push();
        if (leavingByTab(event)) go(s);
    } else if ((watched == trate_ || watched == surcharge_ || watched == cess_ || watched == lrate_) &&
               leaving(event)) {
        pull();
        logic_.recomputeTotal();
        push();
    }
    return QWidget::eventFilter(watched, event);
}

void NonResidentMasterWindow::pull() {
    NonResidentMaster::Boxes& b = logic_.boxes;
    b.code = textOf(code_);
    b.name = textOf(name_);
    b.pan = textOf(pan_);
    b.certNo = textOf(cert_);
    b.email = textOf(email_);
    b.contact = textOf(contact_);
    b.address = textOf(address_);
    b.taxid = textOf(taxid_);
    b.trate = numberOf(trate_);
    b.surcharge = numberOf(surcharge_);
    b.cess = numberOf(cess_);
    b.total = numberOf(total_);
    b.lrate = numberOf(lrate_);
    logic_.status = status_->currentIndex() + 1;
    logic_.countryPos = country_->currentIndex() + 1;
    logic_.naturePos = nature_->currentIndex() + 1;
    logic_.underSectionPos = ussec_->currentIndex() + 1;
    logic_.basis = tdsAt_->currentIndex() + 1;
}

void NonResidentMasterWindow::push() {
    pushing_ = true;
    const NonResidentMaster::Boxes& b = logic_.boxes;
    setWindowTitle(QString::fromStdString(logic_.caption()));
    setText(code_, b.code);
    setText(name_, b.name);
    setText(pan_, b.pan);
    setText(cert_, b.certNo);
    setText(email_, b.email);
    setText(contact_, b.contact);
    setText(address_, b.address);
    setText(taxid_, b.taxid);
    setNumber(trate_, b.trate, 4);
    setNumber(surcharge_, b.surcharge, 4);
    setNumber(cess_, b.cess, 4);
    setNumber(total_, b.total, 4);
    setNumber(lrate_, b.lrate, 4);

    for (QComboBox* c : {status_, country_, ussec_, nature_, tdsAt_, placeholders_, sort_}) c->blockSignals(true);
    std::vector<std::string> countries;
    for (const CountryEntry& c : logic_.countries()) countries.push_back(c.name);
    setItems(country_, countries);
    setItems(nature_, logic_.natures());
    setItems(ussec_, logic_.underSectionList());
    status_->setCurrentIndex(logic_.status - 1);
    country_->setCurrentIndex(logic_.countryPos - 1);
    nature_->setCurrentIndex(logic_.naturePos - 1);
    ussec_->setCurrentIndex(logic_.underSectionPos - 1);
    tdsAt_->setCurrentIndex(logic_.basis - 1);
    placeholders_->setCurrentIndex(logic_.placeholderPos - 1);
    placeholders_->setVisible(logic_.placeholdersShown);
    sort_->setCurrentIndex(logic_.sortByCode ? 1 : 0);
    for (QComboBox* c : {status_, country_, ussec_, nature_, tdsAt_, placeholders_, sort_}) c->blockSignals(false);

    const Mode mode = logic_.mode();
    for (QLineEdit* r : {trate_, surcharge_, cess_, total_}) r->setEnabled(logic_.rateBoxesEnabled);
    lrate_->setEnabled(logic_.lowRateEnabled);
    code_->setEnabled(mode == Mode::Add);
    save_->setEnabled(mode == Mode::Add);
    modify_->setEnabled(mode == Mode::Modify);
    delete_->setEnabled(mode == Mode::Modify);
    fillList();
    list_->setEnabled(logic_.listEnabled && mode != Mode::Modify);
    pushing_ = false;
}

void NonResidentMasterWindow::fillList() {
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

QWidget* NonResidentMasterWindow::widgetFor(Box box) const {
    switch (box) {
    case Box::Code: return code_;
    case Box::Name: return name_;
    case Box::Pan: return pan_;
    case Box::Placeholders: return placeholders_;
    case Box::Status: return status_;
    case Box::TdsAt: return tdsAt_;
    case Box::Rate: return trate_;
    case Box::LowRate: return lrate_;
    case Box::CertNo: return cert_;
    case Box::Save: return save_;
    case Box::Modify: return modify_;
    case Box::Delete: return delete_;
    case Box::List: return list_;
    case Box::Country: return country_;
    case Box::Nature: return nature_;
    case Box::UnderSection: return ussec_;
    default: return nullptr;
    }
}

void NonResidentMasterWindow::goLater(QWidget* target) {
    if (!target) return;
    QPointer<QWidget> t(target);
    QTimer::singleShot(0, this, [t] {
        if (t && t->isEnabled() && t->isVisible()) t->setFocus(Qt::OtherFocusReason);
    });
}

void NonResidentMasterWindow::go(const Step& step) {
    if (step.close) {
        QTimer::singleShot(0, this, [this] { close(); });
        return;
    }
    goLater(widgetFor(step.focus));
}

}  // namespace tav::masters
