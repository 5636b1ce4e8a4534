#pragma once
// The parameter windows of the quarterly statements (`pdatf24q`, `pdatf26q`,
// `pdatf27q`). Each stays open while its writer runs; the writer reads the quarter
// and the previous receipt off the window through the global named like it.
#include <QWidget>

#include "statements/parameters.h"

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tav::statements {

// The boxes every parameter window shows, made on `owner`, with their labels in `form`.
struct ParameterBoxes {
    QComboBox *output = nullptr, *period = nullptr;
    QLineEdit *name = nullptr, *designation = nullptr, *date = nullptr, *pan = nullptr, *receipt = nullptr;
    QPushButton* button = nullptr;
    QFormLayout* form = nullptr;
    // What the boxes hold (the PAN in upper case, an invalid date empty).
    ParameterValues values() const;
    // The status-bar text for a box that receives the focus; null for the others.
    QString hintFor(const QObject* box) const;
};
ParameterBoxes makeParameterBoxes(QWidget* owner);

class ParameterWindow : public QWidget {
    Q_OBJECT
public:
    explicit ParameterWindow(ReturnForm form, QWidget* parent = nullptr);

    ReturnForm form() const { return form_; }
    // What the writer reads: the quarter 1..4 and the receipt text as typed.
    int quarter() const;
    QString receipt() const;

    QComboBox* output() const { return output_; }
    QComboBox* period() const { return period_; }
    QLineEdit* personName() const { return name_; }
    QLineEdit* designation() const { return designation_; }
    QLineEdit* returnDate() const { return date_; }
    QLineEdit* pan() const { return pan_; }
    QLineEdit* receiptBox() const { return receipt_; }
    QPushButton* button() const { return button_; }
    QLabel* status() const { return status_; }

    // The receipt box refilled from the field of the chosen quarter (left as it is
    // when the row is missing).
    void refillReceipt();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ParameterValues values() const;
    QWidget* check();
    void run();

    ReturnForm form_;
    std::string code_, year_;
    QComboBox *output_ = nullptr, *period_ = nullptr;
    QLineEdit *name_ = nullptr, *designation_ = nullptr, *date_ = nullptr, *pan_ = nullptr, *receipt_ = nullptr;
    QPushButton* button_ = nullptr;
    QLabel* status_ = nullptr;
};

// The window of a form, made, centred and shown, held in its global.
ParameterWindow* openParameterWindow(ReturnForm form);

// Registers the Form 24Q, 26Q and 27Q writers "new24q", "new26q" and "ndatf27q" and
// the parameter windows whose writers are registered ("pdatf24q", "pdatf26q",
// "pdatf27q").
void registerStatementOpeners();

}  // namespace tav::statements
