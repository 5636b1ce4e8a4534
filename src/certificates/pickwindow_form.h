#pragma once
// The employee pick windows: the year's employees with salary in a grid whose first
// column is the mark (a click or Enter toggles it; the code and name columns hand
// the focus back to it), "Select All" and "Unselect All", the output choice
// "Report on" that sets the action button's caption, and the action button, whose
// checks run when it receives the focus. The action writes what the window took,
// sets `xprints`, closes the window and, when a row is marked, runs the chosen
// output's program with the marked codes in farr().
//
// PickWindow is the base of every such window; the certificate windows below add
// the responsible person and the receipt numbers. Report windows of other folders
// derive from it the same way.
#include <QAbstractTableModel>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "certificates/picklist.h"

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QVBoxLayout;

namespace tav::ui {
class DateBox;
}

namespace tav::certificates {

class PickModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit PickModel(PickList& list, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void toggle(int row);
    void setAll(bool on);

private:
    PickList& list_;
};

class PickWindow : public QWidget {
    Q_OBJECT
public:
    // One entry of the output choice.
    struct Output {
        QString label;          // "NotePad"
        QString caption;        // of the action button: "View"
        bool printer = false;   // `xprints`
        std::string program;    // the opener it runs: "f12ba"
        bool enabled = true;
    };
    enum class ChoiceStyle { Options, List };

    QTableView* grid() const { return grid_; }
    PickModel* model() const { return model_.get(); }
    PickList& list() { return list_; }
    QPushButton* selectAllButton() const { return selectAll_; }
    QPushButton* unselectAllButton() const { return unselectAll_; }
    QPushButton* actionButton() const { return action_; }
    // The output choice: the option buttons, or the list.
    const std::vector<QRadioButton*>& options() const { return options_; }
    QComboBox* outputList() const { return outputList_; }
    int chosenOutput() const;
    void chooseOutput(int index);
    const Context& context() const { return context_; }

signals:
    // After the window closed for its action: the program that ran ("" for none).
    void ran(const QString& program);

protected:
    PickWindow(Context context, PickList list, const QString& title);
    // Lays the window out; `extra` (may be null) stands between the buttons and the
    // output choice.
    void build(QWidget* extra, std::vector<Output> outputs, int defaultOutput, ChoiceStyle style);
    // The responsible person as typed (null: the window takes none).
    virtual std::optional<Responsible> typedResponsible() const { return std::nullopt; }
    virtual QWidget* boxOf(Check::Box box);
    // Stores what the window took before its program runs; false stops the action
    // (after a message of its own).
    virtual bool store() { return true; }
    // The focus into the mark column (of the first row when none is current).
    void focusMarks();
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* runChecks();
    void act();

    Context context_;
    PickList list_;
    std::unique_ptr<PickModel> model_;
    QTableView* grid_ = nullptr;
    QPushButton* selectAll_ = nullptr;
    QPushButton* unselectAll_ = nullptr;
    QPushButton* action_ = nullptr;
    std::vector<Output> outputs_;
    std::vector<QRadioButton*> options_;
    QButtonGroup* group_ = nullptr;
    QComboBox* outputList_ = nullptr;
};

// `pf12ba`: Form 12BA to Notepad, the printer or a workbook.
class Form12baWindow : public PickWindow {
    Q_OBJECT
public:
    Form12baWindow(Context context, PickList list);
};

// The responsible person's three boxes, read from and written to the company row.
class ResponsibleBoxes : public QWidget {
    Q_OBJECT
public:
    explicit ResponsibleBoxes(const Responsible& r, QWidget* parent = nullptr);
    Responsible typed() const;
    QLineEdit* person() const { return person_; }
    QLineEdit* design() const { return design_; }
    ui::DateBox* date() const { return date_; }

private:
    QLineEdit* person_ = nullptr;
    QLineEdit* design_ = nullptr;
    ui::DateBox* date_ = nullptr;
};

// `printpartb`: Form 16 Part B as a workbook.
class PartBWindow : public PickWindow {
    Q_OBJECT
public:
    PartBWindow(Context context, PickList list);
    ResponsibleBoxes* responsible() const { return boxes_; }

protected:
    std::optional<Responsible> typedResponsible() const override;
    QWidget* boxOf(Check::Box box) override;
    bool store() override;

private:
    ResponsibleBoxes* boxes_ = nullptr;
};

// `nprint16` (8-character receipt numbers) and `print16` (15-digit ones): Form 16 to
// the screen or the printer.
class Form16Window : public PickWindow {
    Q_OBJECT
public:
    Form16Window(Context context, PickList list, ReceiptKind kind);
    ResponsibleBoxes* responsible() const { return boxes_; }
    QLineEdit* quarter(int q) const { return quarters_[q]; }   // 0 .. 3

protected:
    std::optional<Responsible> typedResponsible() const override;
    QWidget* boxOf(Check::Box box) override;
    bool store() override;

private:
    ReceiptKind kind_;
    Receipts receipts_;
    ResponsibleBoxes* boxes_ = nullptr;
    QLineEdit* quarters_[4] = {};
};

}  // namespace tav::certificates
