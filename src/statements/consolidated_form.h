#pragma once
// `cpdatf26q`: the parameter window of the consolidated Form 26Q, with the companies
// of the year to tick. It stays open while its writer runs and closes when it returns.
#include <QWidget>

#include <vector>

#include "statements/parameters_form.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tav::statements {

class ConsolidatedWindow : public QWidget {
    Q_OBJECT
public:
    explicit ConsolidatedWindow(QWidget* parent = nullptr);

    int quarter() const;
    QString receipt() const;

    QTableWidget* companies() const { return grid_; }
    QComboBox* output() const { return boxes_.output; }
    QComboBox* period() const { return boxes_.period; }
    QLineEdit* returnDate() const { return boxes_.date; }
    QLineEdit* receiptBox() const { return boxes_.receipt; }
    QPushButton* button() const { return boxes_.button; }

    // Turns the tick of a row from blank to "X" or back and stores it in `ccomp`.
    void toggle(int row);
    void refillReceipt();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void run();

    std::string code_, year_;
    std::vector<uint32_t> recnos_;
    QTableWidget* grid_ = nullptr;
    ParameterBoxes boxes_;
    QLabel* status_ = nullptr;
};

// Registers "cdatf26q" and "cpdatf26q".
void registerConsolidatedOpeners();

}  // namespace tav::statements
