#pragma once
// The challan window (`deposit`) and the small section picker that leads to the
// ledger windows (`secselcdep`, `secselcadj`).
#include <QWidget>

#include <string>
#include <vector>

#include "company/bankmast.h"
#include "ledger/deposit.h"
#include "masters/shippedlists.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tav::ledger {

// The catalogue in two columns, "Section" and "Description", one row selected at a time.
QTableWidget* sectionGrid(const std::vector<masters::SectionEntry>& rows, QWidget* parent);

// The catalogue in two columns, "Section" and "Description"; a click on either cell
// of a row (or Enter in it) picks the row and closes the picker, which then runs its
// next step. Closed without a pick, it opens nothing.
class LedgerSectionPicker : public QWidget {
    Q_OBJECT
public:
    // `next`: the opener run after a pick.
    LedgerSectionPicker(const QString& caption, std::string next, QWidget* parent = nullptr);
    QTableWidget* grid() const { return grid_; }
    void pick(int row);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QTableWidget* grid_ = nullptr;
    std::vector<masters::SectionEntry> rows_;
    std::string next_;
    bool picked_ = false, done_ = false;
};

class DepositWindow : public QWidget {
    Q_OBJECT
public:
    explicit DepositWindow(QWidget* parent = nullptr);

    QTableWidget* list() const { return list_; }
    QLineEdit* number() const { return dno_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* modifyButton() const { return modify_; }
    QPushButton* deleteButton() const { return delete_; }
    // Fills the boxes from the list row (a double-click or Enter on it).
    virtual void choose(int row);
    // The challan the boxes describe.
    Challan entered() const;
    // Sets a box by name, for the form's own tests.
    QLineEdit* box(const char* name) const;
    QComboBox* month() const { return month_; }
    QComboBox* bank() const { return bank_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void addMode();

private:
    void refresh();
    void restricted(bool on);
    void bankChosen();
    void total();
    QLineEdit* moneyBox(ChallanBox box) const;
    // Shows the money boxes that hold no amount their field can take; the first of them.
    QWidget* moneyFaults();
    QWidget* focusOf(ChallanBox box) const;
    QWidget* checkAdd();
    QWidget* checkModify();
    QWidget* checkDelete();

    std::string year_, section_;
    std::vector<company::Bank> banks_;
    std::vector<ChallanRow> rows_;
    uint32_t chosen_ = 0;
    bool checking_ = false;
    Decimal previous_;
    QLineEdit *dno_ = nullptr, *date_ = nullptr, *add1_ = nullptr, *bsr_ = nullptr, *serial_ = nullptr,
              *cheque_ = nullptr, *tds_ = nullptr, *sur_ = nullptr, *cess_ = nullptr, *interest_ = nullptr,
              *fee_ = nullptr, *others_ = nullptr, *amount_ = nullptr, *last_ = nullptr;
    QComboBox *month_ = nullptr, *bank_ = nullptr;
    QTableWidget* list_ = nullptr;
    QPushButton *add_ = nullptr, *modify_ = nullptr, *delete_ = nullptr, *cancel_ = nullptr;
};

}  // namespace tav::ledger
