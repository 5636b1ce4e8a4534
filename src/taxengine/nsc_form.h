#pragma once
// The NSC calculator "NSC INTEREST CALCULATION": the certificates of the periods that
// earn interest in the open year, the totals and "Exit", which hands the interest to
// the 80C form.
#include <QWidget>

#include "taxengine/nsc.h"

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tav::taxengine {

class NscForm : public QWidget {
public:
    NscForm(Run run, std::string templatePath, QWidget* parent = nullptr);
    QTableWidget* grid() const { return grid_; }
    QLineEdit* totalAmount() const { return totalAmt_; }
    QLineEdit* totalInterest() const { return totalInt_; }
    // Leaving the amount cell of a row with the text typed there.
    bool enterAmount(int row, const QString& text);
    void exit();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void refresh();
    NscSheet sheet_;
    QTableWidget* grid_;
    QLineEdit *totalAmt_, *totalInt_;
    bool filling_ = false, done_ = false;
};

NscForm* openNscForm();

}  // namespace tav::taxengine
