/*
 * Builds the section-195 entry window and keeps its boxes in step with a NonResidentMaster, which
 * holds the values and decides what may happen. When a rate box is left, the boxes are pulled into
 * the logic, a logic method runs and the result is pushed back; the delete handlers also follow
 * the returned step to its box. The hooks here deal with this window's own boxes, beside the
 * shared ones the base class makes. Positions in the logic count from 1 with 0 for none, while a
 * combo box counts from 0 with -1 for none, so a crossing adds or subtracts one.
 */
#include "masters/otmast95_form.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/ui/focuscheck.h"

namespace tav::masters {

using namespace formkit;

NonResidentMasterWindow::NonResidentMasterWindow(QWidget* parent)
    : MasterWindowBase({.codeLength = 5, .lowRateDecimals = 4, .certLength = 10}, parent), logic_(ask()) {
    setObjectName("95otmast");
    // Called from this body and not from the base constructor: virtual calls made while the base
    // is being constructed would not reach the overrides here, and logic_ would not exist yet.
    start();
}

void NonResidentMasterWindow::build() {
    makeCodeAndName();
    makePan();
    status_ = makeList(kNonResidentStatuses);
    country_ = new QComboBox(this);
    ussec_ = new QComboBox(this);
    nature_ = new QComboBox(this);
    tdsAt_ = makeList(kNonResidentBases);
    makeRatesAndCertificate();
    // the total is the sum of the rates, never typed
    total_->setReadOnly(true);
    email_ = new QLineEdit(this);
    email_->setMaxLength(75);
    contact_ = new QLineEdit(this);
    contact_->setMaxLength(15);
    address_ = new QLineEdit(this);
    address_->setMaxLength(150);
    taxid_ = new QLineEdit(this);
    taxid_->setMaxLength(25);
    makeButtonsAndList();

    auto* boxes = new QGridLayout;
    int row = 0;
    addLine(boxes, row, "Code", code_);
    addLine(boxes, row, "Name", name_);
    addLine(boxes, row, "PAN No.", pan_, placeholders_);
    addLine(boxes, row, "STATUS", status_);
    addLine(boxes, row, "Country", country_);
    addLine(boxes, row, "Under Section", ussec_);
    addLine(boxes, row, "Nature of Remittance", nature_);
    addLine(boxes, row, "TDS At", tdsAt_);
    // The rates form a grid of their own across columns 1 and 2, so the row is counted on by hand
    // here; for the other lines addLine() does it.
    boxes->addLayout(rateGrid(), row++, 1, 1, 2);
    addLine(boxes, row, "Certificate No. u/s 197", cert_);
    addLine(boxes, row, "Email ID *", email_);
    addLine(boxes, row, "Contact Number *", contact_);
    addLine(boxes, row, "Address *", address_);
    addLine(boxes, row, "Tax/Unique identification number *", taxid_);
    auto* note = new QLabel(QString::fromLatin1(kNonResidentNote), this);
    note->setWordWrap(true);

    auto* left = new QVBoxLayout;
    left->addLayout(boxes);
    left->addWidget(note);
    left->addLayout(buttonRow());
    left->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 3);
    layout->addLayout(listColumn(), 2);

    chainTabOrder({code_, name_, pan_, placeholders_, status_, country_, ussec_, nature_, tdsAt_, trate_,
                   surcharge_, cess_, total_, lrate_, cert_, email_, contact_, address_, taxid_, save_, cancel_,
                   modify_, delete_, list_, sort_});
}

void NonResidentMasterWindow::wire() {
    // Leaving one of these four boxes is noticed through the event filter and handled in
    // ownEvent(). The total box is not watched, as nothing can be typed in it.
    for (QWidget* w : std::initializer_list<QWidget*>{trate_, surcharge_, cess_, lrate_}) w->installEventFilter(this);
    wireShared();

    // a master with payments is refused and the window goes back to add mode
    ui::onFocusCheck(delete_, [this]() -> QWidget* {
        Step s;
        // A false from guarded() means the check did not finish, so the focus goes to the list and
        // s is not used.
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
}

bool NonResidentMasterWindow::ownEvent(QObject* watched, QEvent* event) {
    if ((watched == trate_ || watched == surcharge_ || watched == cess_ || watched == lrate_) && leaving(event)) {
        // The pull has to come first, so that the total is worked out from what was just typed;
        // the push then shows it.
        pull();
        logic_.recomputeTotal();
        push();
    }
    return QWidget::eventFilter(watched, event);
}

void NonResidentMasterWindow::pullOwn() {
    NonResidentMaster::Boxes& b = logic_.boxes;
    b.email = textOf(email_);
    b.contact = textOf(contact_);
    b.address = textOf(address_);
    b.taxid = textOf(taxid_);
    // An empty text gives 0 from toInt(), which is the logic's value for no country; "044" gives
    // 44.
    if (logic_.countryTyped()) logic_.typedCountry = country_->currentText().trimmed().toInt();
    else logic_.countryPos = country_->currentIndex() + 1;
    // With nothing chosen the index is -1 and the position becomes 0; the third entry, index 2,
    // becomes 3.
    logic_.naturePos = nature_->currentIndex() + 1;
    logic_.underSectionPos = ussec_->currentIndex() + 1;
}

void NonResidentMasterWindow::pushOwnTexts() {
    const NonResidentMaster::Boxes& b = logic_.boxes;
    setText(email_, b.email);
    setText(contact_, b.contact);
    setText(address_, b.address);
    setText(taxid_, b.taxid);
}

std::vector<QComboBox*> NonResidentMasterWindow::ownLists() const { return {country_, ussec_, nature_}; }

void NonResidentMasterWindow::pushOwnLists() {
    std::vector<std::string> countries;
    for (const CountryEntry& c : logic_.countries()) countries.push_back(c.name);
    // The lists are filled before the positions are set further down, since an index can be chosen
    // just among items already there.
    setItems(country_, countries);
    setItems(nature_, logic_.natures());
    setItems(ussec_, logic_.underSectionList());
    // without a shipped list the country's code number is typed
    country_->setEditable(logic_.countryTyped());
    // lineEdit() is null while a combo box is not editable, so this branch relies on setEditable()
    // having run just before.
    if (logic_.countryTyped()) {
        // This runs again with later pushes, so a validator is made just when the line edit has
        // none. The line edit is its parent and frees it.
        if (!country_->lineEdit()->validator())
            country_->lineEdit()->setValidator(
                new QRegularExpressionValidator(QRegularExpression("[0-9]{0,3}"), country_->lineEdit()));
        country_->lineEdit()->setPlaceholderText("code");
        country_->setEditText(logic_.typedCountry > 0 ? QString::number(logic_.typedCountry) : QString());
    } else {
        // Position 0 becomes index -1, which leaves the list without a choice.
        country_->setCurrentIndex(logic_.countryPos - 1);
    }
    nature_->setCurrentIndex(logic_.naturePos - 1);
    ussec_->setCurrentIndex(logic_.underSectionPos - 1);
}

void NonResidentMasterWindow::pushOwnEnabling() {
    for (QLineEdit* r : {trate_, surcharge_, cess_, total_}) r->setEnabled(logic_.rateBoxesEnabled);
    lrate_->setEnabled(logic_.lowRateEnabled);
}

QWidget* NonResidentMasterWindow::ownWidgetFor(Box box) const {
    switch (box) {
    case Box::Country: return country_;
    case Box::Nature: return nature_;
    case Box::UnderSection: return ussec_;
    default: return nullptr;
    }
}

}  // namespace tav::masters
