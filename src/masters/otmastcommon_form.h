#pragma once
// What the windows of the two deductee masters share: the boxes both have, their
// wiring to the steps of DeducteeMaster, the list of masters, and moving the focus.
// Each window builds its own boxes around these, lays them out and wires what only it
// has (the resident master's address, category and section grid; the section-195
// master's country, nature, under-section and contact boxes; the Delete button,
// whose refusal closes the one window and not the other).
#include <QWidget>

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "masters/otmastcommon.h"

class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QVBoxLayout;

namespace tav::masters {

// Helpers both master windows use.
namespace formkit {
std::string textOf(const QLineEdit* box);
void setText(QLineEdit* box, const std::string& text);
Decimal numberOf(const QLineEdit* box);
void setNumber(QLineEdit* box, Decimal value, int decimals);
// A box for a percentage of up to two whole digits and `decimals` decimals.
QLineEdit* rateBox(QWidget* parent, int decimals);
// Up to `max` letters or digits.
void lettersAndDigits(QLineEdit* box, int max);
// The focus leaving for another box of the window (not for a message box or a popup).
bool leaving(const QEvent* event);
bool leavingByTab(const QEvent* event);
// Runs a step of the logic; a table that cannot be read or written is reported.
template <class F>
bool guarded(F&& step);
void reportFailure(const std::exception& e);
void setItems(QComboBox* list, const std::vector<std::string>& items);
}  // namespace formkit

class MasterWindowBase : public QWidget {
    Q_OBJECT
public:
    // False when the window could not open (its message was shown).
    bool opened() const { return opened_; }

    QLineEdit* codeBox() const { return code_; }
    QLineEdit* nameBox() const { return name_; }
    QLineEdit* panBox() const { return pan_; }
    QComboBox* placeholderList() const { return placeholders_; }
    QComboBox* statusList() const { return status_; }
    QComboBox* tdsAtList() const { return tdsAt_; }
    QLineEdit* rateBox() const { return trate_; }
    QLineEdit* surchargeBox() const { return surcharge_; }
    QLineEdit* cessBox() const { return cess_; }
    QLineEdit* totalBox() const { return total_; }
    QLineEdit* lowRateBox() const { return lrate_; }
    QLineEdit* certBox() const { return cert_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* modifyButton() const { return modify_; }
    QPushButton* deleteButton() const { return delete_; }
    QTreeWidget* list() const { return list_; }
    QComboBox* sortList() const { return sort_; }

protected:
    // Where the master's steps put their messages and questions: this window.
    ui::Ask ask();

    // How the two windows' shared boxes differ.
    struct Look {
        int codeLength;        // letters or digits of the code box
        int lowRateDecimals;   // of the Low Rate box
        int certLength;        // letters or digits of the certificate box at first
    };
    MasterWindowBase(const Look& look, QWidget* parent);

    virtual DeducteeMaster& master() = 0;

    // Builds the window, opens the logic, shows it and wires the boxes; the
    // constructor of each window calls it once.
    void start();

    // ---- building: each window calls these in the order its boxes are made ----
    virtual void build() = 0;
    void makeCodeAndName();
    void makePan();
    QComboBox* makeList(std::span<const std::string_view> entries);
    void makeRatesAndCertificate();
    void makeButtonsAndList();
    QLabel* label(const char* text);
    // A label and a box (and a box beside it) on the next line of `grid`.
    void addLine(QGridLayout* grid, int& row, const char* caption, QWidget* box, QWidget* extra = nullptr);
    QGridLayout* rateGrid();
    QHBoxLayout* buttonRow();
    QVBoxLayout* listColumn();
    static void chainTabOrder(std::initializer_list<QWidget*> order);

    // ---- wiring ----
    virtual void wire() = 0;
    // The shared boxes, buttons (all but Delete) and the list.
    void wireShared();
    // A button whose `check` runs when it receives the focus and whose `press` runs
    // when it is pressed (Save, Modify).
    using StepOf = Step (DeducteeMaster::*)();
    void wireChecked(QPushButton* button, StepOf check, StepOf press);
    // The events of the shared boxes; everything else goes to ownEvent().
    bool eventFilter(QObject* watched, QEvent* event) override;
    virtual bool ownEvent(QObject* watched, QEvent* event);

    // ---- the boxes and the logic ----
    void pull();
    void push();
    virtual void pullOwn() = 0;
    virtual void pushOwnTexts() = 0;
    // Inside push(), while the lists' signals are blocked.
    virtual void pushOwnLists() = 0;
    virtual std::vector<QComboBox*> ownLists() const = 0;
    virtual void pushOwnEnabling() = 0;
    void fillList();
    QWidget* widgetFor(Box box) const;
    virtual QWidget* ownWidgetFor(Box box) const = 0;
    void go(const Step& step);
    void goLater(QWidget* target);

    const Look look_;
    bool opened_ = false;
    bool closing_ = false;
    bool pushing_ = false;
    std::vector<uint32_t> listed_;   // record numbers the list shows

    QLineEdit* code_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* pan_ = nullptr;
    QComboBox* placeholders_ = nullptr;
    QComboBox* status_ = nullptr;
    QComboBox* tdsAt_ = nullptr;
    QLineEdit* trate_ = nullptr;
    QLineEdit* surcharge_ = nullptr;
    QLineEdit* cess_ = nullptr;
    QLineEdit* total_ = nullptr;
    QLineEdit* lrate_ = nullptr;
    QLineEdit* cert_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* modify_ = nullptr;
    QPushButton* delete_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QComboBox* sort_ = nullptr;
};

template <class F>
bool formkit::guarded(F&& step) {
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        reportFailure(e);
        return false;
    }
}

}  // namespace tav::masters
