/*
 * Lays out the month page's boxes in a grid, shows the controller's amounts in them and reports
 * back what the user does. Two maps tie the boxes to their control names: one finds a box by name
 * for showing, the other finds the name of the object an event came from. Amounts travel to the
 * controller as they are typed, and come back through showPage, which can be called again whenever
 * they change. A flag raised during that refresh keeps the event filter silent, so that showing
 * amounts does not run the page's rules.
 */
#include "salaryform/monthpage_form.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/ui/boxes.h"
#include "salaryform/monthpage.h"

namespace tav::salaryform {

// The controller is held by reference and must outlive the widget. It must also be ready to answer
// for its amounts here, because the constructor ends by showing them.
MonthPageWidget::MonthPageWidget(MonthPageController& page, QWidget* parent) : QWidget(parent), page_(page) {
    auto* grid = new QGridLayout(this);
    auto label = [&](const char* text, int row, int col) { grid->addWidget(new QLabel(QString::fromLatin1(text), this), row, col); };
    // The caption goes into the given column and the box into the next one, so a caption at column
    // 2 has its box in column 3. Pairs in the same row therefore start two columns apart.
    auto place = [&](const char* caption, const std::string& name, int row, int col, int width = 10, int decimals = 0,
                     bool readOnly = false) {
        if (caption) label(caption, row, col);
        grid->addWidget(addBox(name, width, decimals, readOnly), row, col + 1);
    };
    place("Basic", "salary", 0, 0);
    place("D.A.", "allow1_rcd", 0, 2);
    place("%", "allow3_rcd", 0, 4, 6, 2);
    place("Grade Pay", "annuity", 1, 0);
    place("Bonus", "bonus", 1, 2);
    place("Arrears of Salary", "arrears", 2, 0);
    place("Advance Salary Received", "advance", 2, 2);
    place("Commission", "comm_amt", 3, 0);
    place("NPS (Employer Share)", "allow1_tax", 3, 2);
    label("Received", 4, 1);
    label("Exempted", 4, 2);
    label("Taxable", 4, 3);
    label("Allowances :-", 5, 0);
    grid->addWidget(addBox("allow_amt", 10, 0, true), 5, 1);
    grid->addWidget(addBox("allow_exm", 10, 0, true), 5, 2);
    grid->addWidget(addBox("allow_tax", 10, 0, true), 5, 3);
    label("Perquisites :-", 6, 0);
    grid->addWidget(addBox("perk_tax", 10, 0), 6, 3);
    label("Leave Encashed", 7, 0);
    grid->addWidget(addBox("leav_encas", 10, 0), 7, 1);
    grid->addWidget(addBox("leav_exm", 10, 0), 7, 2);
    grid->addWidget(addBox("leav_tax", 10, 0), 7, 3);
    place("Gross Taxable Salary", "gross", 8, 0, 12);
    place("Professional Tax", "emp_tax", 8, 2);
    place("Taxable Salary", "n_taxable", 9, 0, 12);
    label("Provident Fund", 10, 0);
    pfType_ = new QComboBox(this);
    for (const char* t : kPfTypes) pfType_->addItem(QString::fromLatin1(t));
    pfType_->setObjectName(QStringLiteral("pf_type"));
    pfType_->installEventFilter(this);
    // The list is entered in names_ but not in boxes_: the event filter must recognise it, while
    // showPage's loop writes amounts into line edits.
    names_[pfType_] = "pf_type";
    // The activated signal comes from a user's choice and not from setCurrentIndex, so showPage
    // cannot echo a type back. Positions shift by one because 0 means no choice: the first item,
    // index 0, is reported as type 1.
    connect(pfType_, &QComboBox::activated, this, [this](int i) { page_.choosePfType(i + 1); });
    grid->addWidget(pfType_, 10, 1);
    grid->addWidget(addBox("pf_empe", 10, 0), 10, 2);
    place("Extra Provident Fund", "allow2_rcd", 11, 0);
    place("Tax", "tax", 12, 0);
    place("Surcharge", "surcharge", 12, 2);
    place("Cess", "cess", 13, 0);
    place("Tax Deducted (TDS)", "tds", 13, 2, 12);
    // The lock handling in showPage switches tax, surcharge and cess but leaves this box alone, so
    // it stays disabled when the lock is lifted.
    boxes_["tds"]->setEnabled(false);
    place("Net Salary", "net_salary", 14, 0, 12);
    place("Gross Payment", "pgross", 14, 2, 12);
    // the hidden boxes the full-and-final sheet fills
    for (const char* h : {"allow3_exm", "grat_tax", "uncom_tax", "comu_tax", "vrs_tax", "grat_rcd", "uncom_rcd",
                          "comu_rcd", "vrs_rcd"})
        addBox(h, 10, 0)->hide();
    lockNotice_ = new QLabel(QString::fromLatin1(kLockNotice), this);
    lockNotice_->setObjectName(QStringLiteral("Label14"));
    grid->addWidget(lockNotice_, 15, 0, 1, 4);
    auto* save = new QPushButton(QString::fromLatin1(kSaveCaption), this);
    save->setObjectName(QStringLiteral("SAVE"));
    auto* copy = new QPushButton(QString::fromLatin1(kSaveCopyCaption), this);
    copy->setObjectName(QStringLiteral("SAVE_COPY"));
    connect(save, &QPushButton::clicked, this, [this] { page_.save(); });
    connect(copy, &QPushButton::clicked, this, [this] { page_.saveCopy(); });
    grid->addWidget(save, 16, 0, 1, 2);
    grid->addWidget(copy, 16, 2, 1, 3);
    // the boxes keep their places at the top of a tall page
    grid->setRowStretch(17, 1);
    // Must come after the last box is added: showPage fetches tax, surcharge and cess with
    // operator[], which would yield a null pointer for a box not yet made.
    showPage();
}

QLineEdit* MonthPageWidget::addBox(const std::string& name, int width, int decimals, bool readOnly) {
    auto* b = new QLineEdit(this);
    b->setObjectName(QString::fromStdString(name));
    ui::makeAmountBox(b, width, decimals);
    ui::fitToField(b, width);
    b->setReadOnly(readOnly);
    b->installEventFilter(this);
    // textEdited is raised by the user's editing and not by setText, so amounts written by
    // showPage do not return as typed ones.
    connect(b, &QLineEdit::textEdited, this,
            [this, name](const QString& t) { page_.type(name, Decimal::parseOrZero(t.toStdString())); });
    boxes_[name] = b;
    names_[b] = name;
    return b;
}

// Gives null for a name without a line edit, which includes pf_type.
QLineEdit* MonthPageWidget::box(const std::string& name) const {
    const auto it = boxes_.find(name);
    return it == boxes_.end() ? nullptr : it->second;
}

void MonthPageWidget::showPage() {
    // Disabling a box that has the focus makes Qt move the focus during this refresh; with the
    // flag up, the filter does not report that as entering or leaving.
    showing_ = true;
    for (const auto& [name, b] : boxes_) {
        const Decimal v = page_.value(name);
        // A zero is shown as a bare 0, also in the percentage box with its two decimals.
        b->setText(v.isZero() ? QStringLiteral("0") : QString::fromStdString(v.toString()));
    }
    for (const char* t : {"tax", "surcharge", "cess"}) boxes_[t]->setEnabled(!page_.taxLocked());
    lockNotice_->setVisible(page_.taxLocked());
    // Type 0 becomes index -1, which clears the list's choice; type 4 becomes index 3, the last
    // item.
    pfType_->setCurrentIndex(page_.pfType() - 1);
    showing_ = false;
}

void MonthPageWidget::focusBox(const std::string& name) {
    // This focus reason is not one the event filter skips, so a move made by the program runs the
    // same leave and enter rules as one made by the user.
    if (QLineEdit* b = box(name)) b->setFocus(Qt::OtherFocusReason);
}

// The controller hears of an event before the box handles it. The base class then returns false,
// so the box still gets the event and editing goes on as usual.
bool MonthPageWidget::eventFilter(QObject* watched, QEvent* event) {
    const auto it = names_.find(watched);
    if (it == names_.end() || showing_) return QWidget::eventFilter(watched, event);
    const std::string name = it->second;
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        // a window or popup coming and going moves no focus between the page's boxes
        const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
        if (why == Qt::ActiveWindowFocusReason || why == Qt::PopupFocusReason)
            return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::FocusIn:
        page_.enter(name);
        break;
    case QEvent::FocusOut:
        page_.leave(name);
        break;
    case QEvent::MouseButtonRelease:
        page_.click(name);
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter; both count.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) page_.pressEnter(name);
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tav::salaryform
