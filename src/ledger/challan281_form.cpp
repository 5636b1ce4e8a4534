/*
 * Builds the challan entry window, turns its boxes into a Challan281Entry and hands that entry to
 * the checks, the write and the preview. Typed text stays in the widgets until entry() reads it,
 * so the shown total, the checks and the written row come from the same conversion. View checks
 * first, writes the shared `challan` table, closes the window and then previews the row. Combo
 * boxes carry meaning by position: their item order must agree with the index arithmetic in
 * entry() and pickMode(). The table is emptied before the window opens and again on Cancel.
 */
#include "ledger/challan281_form.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "ledger/reportpreview.h"
#include "platform/clock/clock.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/text.h"
#include "platform/ui/windows.h"
#include "shell/globals.h"
#include "shell/mainmenu.h"
#include "shell/openers.h"

namespace tav::ledger {

namespace {

std::function<void()>& viewer() {
    static std::function<void()> v;
    return v;
}

void warn(const char* text) { ui::messagebox(text, ui::style::Ok + ui::style::Exclamation, 0, "Challan"); }

// Text that is no valid date gives a default Date instead of an error; callers detect it with
// isEmpty().
dbf::Date dateOf(const QLineEdit* box) {
    return dbf::Date::fromDmy(box->text().toStdString()).value_or(dbf::Date());
}

// For typed input the validator admits an empty box and plain digits up to the width, but no sign,
// point or comma, so amounts are entered as whole numbers.
QLineEdit* digits(int width) {
    auto* e = new QLineEdit;
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QString("[0-9]{0,%1}").arg(width)), e));
    return e;
}

}  // namespace

// Without a close-button hint the title bar shows no close button, so the window is left through
// View or Cancel, and both deal with the `challan` table first.
Challan281Window::Challan281Window(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    const shell::Globals& g = shell::globals();
    setWindowTitle("Challan Details");
    auto* grid = new QGridLayout(this);
    int row = 0;
    auto label = [&](const char* text, QWidget* w) {
        grid->addWidget(new QLabel(text), row, 0);
        grid->addWidget(w, row++, 1);
    };
    auto* name = new QLineEdit(ui::fromCp1252(g.xcname));
    name->setReadOnly(true);
    label("Company Name", name);
    auto* code = new QLineEdit(QString::fromStdString(g.xccode));
    code->setReadOnly(true);
    label("Code :", code);
    deductee_ = new QComboBox;
    deductee_->addItems({"Company", "Non-Company"});
    deductee_->setCurrentIndex(startsAsCompany(g.xcat) ? 0 : 1);
    label("Deductees Type", deductee_);
    payment_ = new QComboBox;
    payment_->addItems({"TDS/TCS Payable by Taxpayer  (200)", "TDS/TCS Regular Assessment (Raised by I.T. Deptt.)   (400)"});
    label("Type of Payment :", payment_);
    section_ = new QComboBox;
    code_ = new QComboBox;
    for (const Challan281Section& s : challan281Sections()) {
        section_->addItem(s.list);
        code_->addItem(s.code);
    }
    // The payment code can't be picked by hand; pickSection() moves it in step with the section,
    // which works because both lists are filled in the same loop.
    code_->setEnabled(false);
    label("Section", section_);
    line_ = new QLabel;
    grid->addWidget(line_, row++, 1);
    label("Payment Code", code_);
    date_ = new QLineEdit(QString::fromStdString(clock::today().dmy()));
    label("Date of Challan ", date_);
    grid->addWidget(new QLabel("Details of Payments"), row++, 0);
    const char* captions[5] = {"Income Tax ", "SurCharge ", "Education Cess ", "Interest ", "Penalty "};
    for (int i = 0; i < 5; ++i) {
        amounts_[i] = digits(10);
        amounts_[i]->setText("0");
        amounts_[i]->installEventFilter(this);
        label(captions[i], amounts_[i]);
    }
    total_ = new QLineEdit("0");
    total_->setReadOnly(true);
    label("Total", total_);
    grid->addWidget(new QLabel("Details of Payments"), row++, 0);
    mode_ = new QComboBox;
    mode_->addItems({"Cash", "Debited to A/c", "Cheque"});
    label("Paid ", mode_);
    // a whole number of up to 14 digits is what the stored number field holds exactly
    number_ = digits(14);
    // These captions are added without label() because pickMode() needs their pointers to hide or
    // rename them.
    numberLabel_ = new QLabel("Cheque No.");
    grid->addWidget(numberLabel_, row, 0);
    grid->addWidget(number_, row++, 1);
    drawn_ = new QLineEdit;
    drawn_->setMaxLength(50);
    drawn_->installEventFilter(this);
    drawnLabel_ = new QLabel("Drawn on ");
    grid->addWidget(drawnLabel_, row, 0);
    grid->addWidget(drawn_, row++, 1);
    chequeDate_ = new QLineEdit(QString::fromStdString(clock::today().dmy()));
    chequeDate_->installEventFilter(this);
    datedLabel_ = new QLabel("Dated");
    grid->addWidget(datedLabel_, row, 0);
    grid->addWidget(chequeDate_, row++, 1);
    view_ = new QPushButton("View");
    cancel_ = new QPushButton("Cancel");
    grid->addWidget(view_, row, 0);
    grid->addWidget(cancel_, row, 1);
    // Setting the index in code doesn't emit activated(), so pickMode() doesn't run here; the
    // boxes and the caption made above already suit Cheque.
    mode_->setCurrentIndex(2);

    connect(section_, &QComboBox::activated, this, [this](int i) { pickSection(i); });
    connect(mode_, &QComboBox::activated, this, [this](int i) { pickMode(i); });
    connect(view_, &QPushButton::clicked, this, [this] { view(); });
    connect(cancel_, &QPushButton::clicked, this, [this] {
        emptyChallan281();
        close();
    });
    view_->installEventFilter(this);
    ui::centreInWorkArea(this);
}

void Challan281Window::pickSection(int index) {
    section_->setCurrentIndex(index);
    code_->setCurrentIndex(index);
    const Challan281Section& s = challan281Sections()[size_t(index)];
    line_->setText(s.line ? s.line : s.list);
}

// Cash (0) hides number, bank and date; debit (1) hides just the date and renames the number;
// cheque (2) shows all. A hidden box keeps its text, and entry() still reads it.
void Challan281Window::pickMode(int index) {
    mode_->setCurrentIndex(index);
    const bool cash = index == 0, debit = index == 1;
    for (QWidget* w : std::initializer_list<QWidget*>{number_, numberLabel_, drawn_, drawnLabel_}) w->setVisible(!cash);
    chequeDate_->setVisible(!cash && !debit);
    datedLabel_->setVisible(!cash && !debit);
    numberLabel_->setText(debit ? "Account No." : "Cheque No.");
}

// Goes through entry() so the shown total and the written one are added alike: tax 1000, cess 40
// and interest 15 show 1055.
void Challan281Window::computeTotal() { total_->setText(QString::fromStdString(entry().total().toString(0))); }

Challan281Entry Challan281Window::entry() const {
    Challan281Entry e;
    e.companyDeductee = deductee_->currentIndex() == 0;
    e.regularAssessment = payment_->currentIndex() == 1;
    // Indexes start at 0 and sections at 1, so the first item gives section 1 and the last gives
    // 34.
    e.section = section_->currentIndex() + 1;
    e.date = dateOf(date_);
    Decimal* parts[5] = {&e.tax, &e.surcharge, &e.cess, &e.interest, &e.penalty};
    for (int i = 0; i < 5; ++i) *parts[i] = Decimal::parseOrZero(amounts_[i]->text().toStdString());
    // Relies on the item order Cash, Debited, Cheque matching the enum values 1 to 3: index 2
    // becomes PaymentMode::Cheque.
    e.mode = PaymentMode(mode_->currentIndex() + 1);
    e.number = number_->text().toStdString();
    e.drawn = ui::toCp1252(drawn_->text());
    e.chequeDate = dateOf(chequeDate_);
    return e;
}

bool Challan281Window::view() {
    computeTotal();
    const Challan281Entry e = entry();
    if (const std::optional<Challan281Fault> f = checkChallan281(e)) {
        warn(f->text.c_str());
        // Any other focus value, None included, falls through to the number box.
        QWidget* focus = f->focus == Challan281Box::Date ? date_
                         : f->focus == Challan281Box::Tax ? amounts_[0]
                         : f->focus == Challan281Box::ChequeDate ? chequeDate_
                                                                 : static_cast<QWidget*>(number_);
        focus->setFocus();
        return false;
    }
    try {
        writeChallan281(e);
        // Closing follows the write, so a failed write leaves the window open with its input. The
        // opener sets WA_DeleteOnClose, so code after this must not use members.
        close();
        if (viewer()) viewer()();
        else previewReport([](const report::Target& t) { renderChallan281(t); });
    } catch (const std::exception& ex) {
        ui::messagebox(QString::fromStdString(std::string("The challan could not be shown: ") + ex.what()),
                       ui::style::Exclamation);
    }
    // True says that the checks passed; it is also returned after a caught failure.
    return true;
}

bool Challan281Window::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && event->type() == QEvent::Enter) {
        lineBeforeView_ = line_->text();
        line_->setText("Click Here to View Report");
    } else if (watched == view_ && event->type() == QEvent::Leave) {
        line_->setText(lineBeforeView_);
    } else if (event->type() == QEvent::FocusIn) {
        if (watched == amounts_[0] && dateOf(date_).isEmpty()) {
            warn("Please Enter Date ");
            date_->setFocus();
        } else if (watched == drawn_ && mode_->currentIndex() == 1 && number_->text().trimmed().isEmpty()) {
            warn("Please Enter Account No.");
            number_->setFocus();
        }
    } else if (event->type() == QEvent::FocusOut) {
        // Opening a message box or calling setFocus() also takes focus away, but with other
        // reasons; limiting the check to Tab, Backtab and mouse keeps the warnings below from
        // setting each other off.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        const bool byUser = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                            reason == Qt::MouseFocusReason;
        for (QLineEdit* a : amounts_)
            if (watched == a) computeTotal();
        if (watched == chequeDate_ && byUser) {
            if (dateOf(chequeDate_).isEmpty()) {
                warn("Please Enter Date No.");
                chequeDate_->setFocus();
            } else if (drawn_->text().trimmed().isEmpty()) {
                warn("Please Enter Bank Name");
                drawn_->setFocus();
            }
        }
    }
    // The base filter returns false, so the watched widgets still handle these events themselves.
    return QWidget::eventFilter(watched, event);
}

// Passing an empty function brings the preview back.
void setChallan281Viewer(std::function<void()> v) { viewer() = std::move(v); }

void registerChallan281Openers() {
    shell::registerOpener("detail", [] {
        try {
            // Emptying comes first, so a table that can't be emptied stops the opening with a
            // message before a window exists.
            emptyChallan281();
        } catch (const std::exception& e) {
            ui::messagebox(QString::fromStdString(e.what()), ui::style::Exclamation);
            return;
        }
        auto* w = new Challan281Window;
        w->setAttribute(Qt::WA_DeleteOnClose);
        ui::bringToFront(w);
    });
}

}  // namespace tav::ledger
