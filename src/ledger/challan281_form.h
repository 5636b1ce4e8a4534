#pragma once
// The challan 281 window (`detail`): the company, the deductee and payment types, the
// section with its payment code, the amounts and their total, the mode of payment,
// and View, which writes the challan and previews it.
#include <QWidget>

#include <functional>

#include "ledger/challan281.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tav::ledger {

class Challan281Window : public QWidget {
public:
    explicit Challan281Window(QWidget* parent = nullptr);

    QComboBox* deducteeType() const { return deductee_; }
    QComboBox* paymentType() const { return payment_; }
    QComboBox* section() const { return section_; }
    QComboBox* paymentCode() const { return code_; }
    QLabel* sectionLine() const { return line_; }
    QLineEdit* date() const { return date_; }
    QLineEdit* amount(int i) const { return amounts_[i]; }   // tax, surcharge, cess, interest, penalty
    QLineEdit* total() const { return total_; }
    QComboBox* mode() const { return mode_; }
    QLineEdit* number() const { return number_; }
    QLabel* numberLabel() const { return numberLabel_; }
    QLineEdit* drawn() const { return drawn_; }
    QLineEdit* chequeDate() const { return chequeDate_; }
    QPushButton* viewButton() const { return view_; }

    Challan281Entry entry() const;
    void pickSection(int index);
    void pickMode(int index);
    void computeTotal();
    // "View": checks, writes, closes and previews; false when a check failed.
    bool view();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QComboBox *deductee_, *payment_, *section_, *code_, *mode_;
    QLabel *line_, *numberLabel_, *drawnLabel_, *datedLabel_;
    QLineEdit *date_, *amounts_[5], *total_, *number_, *drawn_, *chequeDate_;
    QPushButton *view_, *cancel_;
    QString lineBeforeView_;
};

// Tests: takes the place of the preview of the written challan.
void setChallan281Viewer(std::function<void()> viewer);

}  // namespace tav::ledger
