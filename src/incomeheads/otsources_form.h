#pragma once
// The window "INCOME FROM OTHER SOURCES": five list pages (dividends, interest,
// winnings, hire charges, other income) sharing one entry panel and one grid, the
// race-horse page, the head's summary and the strip of list totals. Closing stores
// the deductions and recomputes the tax.
#include <QWidget>

#include <map>
#include <string>

#include "incomeheads/otsources.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTableWidget;

namespace tav::incomeheads {

class OtSourcesForm : public QWidget {
public:
    explicit OtSourcesForm(OtherSources logic, QWidget* parent = nullptr);

    QTabBar* pages() const { return pages_; }
    QTableWidget* grid() const { return grid_; }
    QLineEdit* box(const char* name) const;   // entry, total, summary and race-horse boxes by name
    QComboBox* kinds() const { return kind_; }
    QPushButton* button(const char* name) const;   // "cmdsubmit", "cmdmodify", "cmddelete2", "cancel1"
    QLabel* strip(const char* caption) const;      // "Dividend" .. "Races"
    QLabel* heading() const { return heading_; }

    void activatePage(int page);   // 0..5
    void pick(int row);
    int picked() const { return pickedSlno_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QLineEdit* addBox(const char* name, const QString& caption, QWidget* parent, bool amount);
    bool listPage() const { return page_ < 5; }
    OtList list() const { return kOtLists[size_t(page_)]; }
    OtEntry entry() const;
    void clearPanel();
    void fillGrid();
    void showTotals();
    void showSummary();
    void toBoxes();
    void netOfEntry();
    void summary();
    void afterAction();
    void add();
    void modify();
    void remove();
    void cancel();
    void raceLeft(const char* box);

    OtherSources logic_;
    int page_ = 0;
    std::vector<OtRow> rows_;
    uint32_t pickedRecno_ = 0;
    int pickedSlno_ = 0;
    bool closing_ = false;
    QTabBar* pages_;
    QLabel* heading_;
    QComboBox* kind_;
    QLabel* kindLabel_;
    QTableWidget* grid_;
    QWidget* entryPanel_;
    QWidget* racePanel_;
    std::map<std::string, QLineEdit*> boxes_;
    std::map<std::string, QLabel*> labels_;
    std::map<std::string, QPushButton*> buttons_;
    std::map<std::string, QLabel*> strip_;
};

OtSourcesForm* openOtSources();

void registerOtherSourcesOpeners();

}  // namespace tav::incomeheads
