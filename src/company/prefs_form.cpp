#include "company/prefs_form.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

#include "company/bankmast_form.h"
#include "platform/ui/focuscheck.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/windows.h"
#include "shell/companylock.h"
#include "shell/globals.h"
#include "shell/openers.h"
#include "shell/wpstc_dates.h"

namespace tav::company {

namespace {

using ui::guarded;

void noRow() {
    ui::messagebox(QStringLiteral("The open company has no row for the year %1.")
                       .arg(QString::fromStdString(shell::globals().xyear)),
                   ui::style::Exclamation);
}

// A date box holding text that is no date: says so; true when the date is usable.
bool usable(DateBox* box) {
    if (box->date()) return true;
    ui::messagebox(QStringLiteral("Please enter a valid date (DD/MM/YYYY)."), ui::style::Exclamation);
    return false;
}

QPushButton* saveButtonOf(QWidget* w) { return new QPushButton(QStringLiteral("Save"), w); }

}  // namespace

// ---------------------------------------------------------------- boxes

QLineEdit* rateBox(QWidget* parent) {
    auto* box = new QLineEdit(parent);
    ui::makeAmountBox(box, 5, 2);
    return box;
}

Decimal rateOf(const QLineEdit* box) { return Decimal::parseOrZero(box->text().trimmed().toStdString()).rounded(2); }

void showRate(QLineEdit* box, Decimal rate) { box->setText(QString::fromStdString(rate.toString(2))); }

// ---------------------------------------------------------------- Last Date

LastDateWindow::LastDateWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("lastdate");
    setWindowTitle("Last Date of Financial Year");
    date_ = new DateBox(this);
    save_ = saveButtonOf(this);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Last Date of Financial Year", this), 0, 0);
    grid->addWidget(date_, 0, 1);
    grid->addWidget(save_, 1, 0, 1, 2, Qt::AlignCenter);

    ui::onFocusCheck(save_, [this]() -> QWidget* {
        if (!usable(date_)) return date_;
        return checkLastDate(*date_->date(), ui::boxes()) ? nullptr : date_;
    });
    ui::connectChecked(save_, [this] { onSave(); });
    date_->setFocus();
}

bool LastDateWindow::load() {
    return guarded([&] {
        if (std::optional<dbf::Date> d = loadLastDate()) date_->setDate(*d);
    });
}

void LastDateWindow::onSave() {
    const dbf::Date d = date_->date().value_or(dbf::Date());
    bool saved = false;
    if (!guarded([&] { saved = saveLastDate(d); })) return;
    if (!saved) noRow();
    close();
}

// ---------------------------------------------------------------- PF Setting

PfSettingWindow::PfSettingWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("pfsetting");
    setWindowTitle("Providend Fund Setting");
    fixed_ = new QComboBox(this);
    fixed_->addItems({"Yes", "No"});
    fixed_->setCurrentIndex(1);
    rate_ = company::rateBox(this);
    showRate(rate_, Decimal(12));
    save_ = saveButtonOf(this);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Providend Fund Fixed", this), 0, 0);
    grid->addWidget(fixed_, 0, 1);
    grid->addWidget(new QLabel("Providend Fund Percentage", this), 1, 0);
    grid->addWidget(rate_, 1, 1);
    grid->addWidget(save_, 2, 0, 1, 2, Qt::AlignCenter);
    connect(fixed_, &QComboBox::activated, this, &PfSettingWindow::onFixedChosen);
    connect(save_, &QPushButton::clicked, this, &PfSettingWindow::onSave);
}

bool PfSettingWindow::load() {
    return guarded([&] {
        const PfSetting s = loadPfSetting();
        fixed_->setCurrentIndex(s.fixed ? 0 : 1);
        showRate(rate_, s.fixed ? Decimal(0) : s.rate);
        rate_->setEnabled(!s.fixed);
    });
}

void PfSettingWindow::onFixedChosen(int index) {
    if (index == 0) {
        showRate(rate_, Decimal(0));
        rate_->setEnabled(false);
    } else {
        rate_->setEnabled(true);
    }
}

void PfSettingWindow::onSave() {
    PfSetting s;
    s.fixed = fixed_->currentIndex() == 0;
    s.rate = rateOf(rate_);
    bool saved = false;
    if (!guarded([&] { saved = savePfSetting(s); })) return;
    if (!saved) noRow();
    close();
}

// ---------------------------------------------------------------- Salary Dates

SalaryDatesWindow::SalaryDatesWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("sdates");
    setWindowTitle("Salary Dates");
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Month", this), 0, 0);
    grid->addWidget(new QLabel("Total Tax Deduction", this), 0, 1);
    grid->addWidget(new QLabel("Salary Dates", this), 0, 2);
    for (int m = 1; m <= 12; ++m) {
        QString month = QString::fromStdString(shell::mntconv(m)).trimmed();
        auto* tax = new QLineEdit(this);
        tax->setAlignment(Qt::AlignRight);
        tax->setEnabled(false);
        auto* date = new DateBox(this);
        grid->addWidget(new QLabel(month, this), m, 0);
        grid->addWidget(tax, m, 1);
        grid->addWidget(date, m, 2);
        taxes_[size_t(m - 1)] = tax;
        dates_[size_t(m - 1)] = date;
    }
    save_ = saveButtonOf(this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(save_, 0, Qt::AlignCenter);
    ui::onFocusCheck(save_, [this]() -> QWidget* {
        for (DateBox* d : dates_)
            if (!usable(d)) return d;
        return nullptr;
    });
    ui::connectChecked(save_, [this] { onSave(); });
}

bool SalaryDatesWindow::load() {
    return guarded([&] {
        const SalaryDates s = loadSalaryDates();
        for (size_t i = 0; i < 12; ++i) {
            taxes_[i]->setText(s.rowFound ? QString::fromStdString(s.taxDeducted[i].toString(0)) : QString());
            dates_[i]->setDate(s.dates[i]);
        }
    });
}

void SalaryDatesWindow::onSave() {
    std::array<dbf::Date, 12> dates{};
    for (size_t i = 0; i < 12; ++i) dates[i] = dates_[i]->date().value_or(dbf::Date());
    if (!guarded([&] { saveSalaryDates(dates); })) return;
    close();
}

// ---------------------------------------------------------------- Interest Rate

InterestRateWindow::InterestRateWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("intrate");
    setWindowTitle("Interest Rate ( As per SBI ) for Perks");
    housing_ = company::rateBox(this);
    other_ = company::rateBox(this);
    vehicle_ = company::rateBox(this);
    for (QLineEdit* box : {housing_, other_, vehicle_}) showRate(box, Decimal(0));
    save_ = saveButtonOf(this);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Housing Loan", this), 0, 0);
    grid->addWidget(housing_, 0, 1);
    grid->addWidget(new QLabel("Other Loan", this), 1, 0);
    grid->addWidget(other_, 1, 1);
    grid->addWidget(new QLabel("Vehicle Loan", this), 2, 0);
    grid->addWidget(vehicle_, 2, 1);
    grid->addWidget(save_, 3, 0, 1, 2, Qt::AlignCenter);
    connect(save_, &QPushButton::clicked, this, &InterestRateWindow::onSave);
}

bool InterestRateWindow::load() {
    return guarded([&] {
        const InterestRates r = loadInterestRates();
        showRate(housing_, r.housing);
        showRate(other_, r.other);
        showRate(vehicle_, r.vehicle);
    });
}

void InterestRateWindow::onSave() {
    const InterestRates r{rateOf(housing_), rateOf(other_), rateOf(vehicle_)};
    if (!guarded([&] { saveInterestRates(r); })) return;
    close();
}

// ---------------------------------------------------------------- openers

namespace {

template <class W>
void openWindow(QPointer<W>& slot, bool needsCompany) {
    if (!slot) {
        if (needsCompany && shell::globals().xccode.empty()) {
            ui::messagebox(preftext::NoCompany, ui::style::Exclamation);
            return;
        }
        // the year's settings of a company another copy holds are set only there
        if (needsCompany && !shell::companyWritableHere(shell::globals().xccode, ui::boxes())) return;
        auto* w = new W;
        w->setAttribute(Qt::WA_DeleteOnClose);
        if (!w->load()) {
            delete w;
            return;
        }
        slot = w;
        ui::centreInWorkArea(slot);
    }
    ui::bringToFront(slot);
}

}  // namespace

void registerPreferenceOpeners() {
    shell::registerOpener("bankmaster", [] {
        static QPointer<BankMasterWindow> w;
        openWindow(w, false);
    });
    shell::registerOpener("lastdate", [] {
        static QPointer<LastDateWindow> w;
        openWindow(w, true);
    });
    shell::registerOpener("pfsetting", [] {
        static QPointer<PfSettingWindow> w;
        openWindow(w, true);
    });
    shell::registerOpener("sdates", [] {
        static QPointer<SalaryDatesWindow> w;
        openWindow(w, true);
    });
    shell::registerOpener("intrate", [] {
        static QPointer<InterestRateWindow> w;
        openWindow(w, true);
    });
}

}  // namespace tav::company
