#pragma once
// The paper-return windows `print24q`, `print26q` and `print27q`: the output, the
// quarter and the person responsible; the button stores the person and runs the
// form while the window stays open.
#include <QWidget>

#include "registers/paper.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tav::registers {

class PaperWindow : public QWidget {
    Q_OBJECT
public:
    explicit PaperWindow(PaperForm form, QWidget* parent = nullptr);

    PaperForm form() const { return form_; }
    // The chosen quarter, 1 to 4.
    int quarter() const;

    QComboBox* output() const { return output_; }
    QComboBox* period() const { return period_; }
    QLineEdit* personName() const { return name_; }
    QLineEdit* designation() const { return designation_; }
    QLineEdit* returnDate() const { return date_; }
    QPushButton* button() const { return button_; }
    QLabel* status() const { return status_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void run();

    PaperForm form_;
    std::string code_, year_;
    bool rowFound_ = false;
    QComboBox *output_ = nullptr, *period_ = nullptr;
    QLineEdit *name_ = nullptr, *designation_ = nullptr, *date_ = nullptr;
    QPushButton* button_ = nullptr;
    QLabel* status_ = nullptr;
};

// The window of a form, made, centred and shown, held in its global.
PaperWindow* openPaperWindow(PaperForm form);

// Registers "print24q", "print26q" and "print27q".
void registerPaperOpeners();

}  // namespace tav::registers
