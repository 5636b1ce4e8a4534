#pragma once
// The windows of Company > Preference for the open company and year: `lastdate`,
// `pfsetting`, `sdates` and `intrate`. Each reads once when it opens, writes once on
// Save and closes; closing without Save changes nothing.
#include <QLineEdit>
#include <QWidget>

#include <array>
#include <optional>

#include "company/prefs.h"
#include "platform/ui/boxes.h"

class QComboBox;
class QPushButton;

namespace tav::company {

// A day/month/year box that may stay empty.
using ui::DateBox;

// A box for a rate of two digits and two decimals.
QLineEdit* rateBox(QWidget* parent);
Decimal rateOf(const QLineEdit* box);
void showRate(QLineEdit* box, Decimal rate);

// "Last Date of Financial Year"
class LastDateWindow : public QWidget {
    Q_OBJECT
public:
    explicit LastDateWindow(QWidget* parent = nullptr);
    // Reads the rows; false (after a message) when they cannot be read.
    bool load();
    DateBox* dateBox() const { return date_; }
    QPushButton* saveButton() const { return save_; }

private:
    void onSave();
    DateBox* date_ = nullptr;
    QPushButton* save_ = nullptr;
};

// "Providend Fund Setting"
class PfSettingWindow : public QWidget {
    Q_OBJECT
public:
    explicit PfSettingWindow(QWidget* parent = nullptr);
    // Reads the rows; false (after a message) when they cannot be read.
    bool load();
    QComboBox* fixedList() const { return fixed_; }
    QLineEdit* rateBox() const { return rate_; }
    QPushButton* saveButton() const { return save_; }

private:
    void onFixedChosen(int index);
    void onSave();
    QComboBox* fixed_ = nullptr;
    QLineEdit* rate_ = nullptr;
    QPushButton* save_ = nullptr;
};

// "Salary Dates": one line per month, April to March.
class SalaryDatesWindow : public QWidget {
    Q_OBJECT
public:
    explicit SalaryDatesWindow(QWidget* parent = nullptr);
    // Reads the rows; false (after a message) when they cannot be read.
    bool load();
    DateBox* dateBox(int month) const { return dates_[size_t(month - 1)]; }    // 1 April .. 12 March
    QLineEdit* taxBox(int month) const { return taxes_[size_t(month - 1)]; }
    QPushButton* saveButton() const { return save_; }

private:
    void onSave();
    std::array<DateBox*, 12> dates_{};
    std::array<QLineEdit*, 12> taxes_{};
    QPushButton* save_ = nullptr;
};

// "Interest Rate ( As per SBI ) for Perks"
class InterestRateWindow : public QWidget {
    Q_OBJECT
public:
    explicit InterestRateWindow(QWidget* parent = nullptr);
    // Reads the rows; false (after a message) when they cannot be read.
    bool load();
    QLineEdit* housingBox() const { return housing_; }
    QLineEdit* otherBox() const { return other_; }
    QLineEdit* vehicleBox() const { return vehicle_; }
    QPushButton* saveButton() const { return save_; }

private:
    void onSave();
    QLineEdit* housing_ = nullptr;
    QLineEdit* other_ = nullptr;
    QLineEdit* vehicle_ = nullptr;
    QPushButton* save_ = nullptr;
};

}  // namespace tav::company
