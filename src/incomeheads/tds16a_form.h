#pragma once
// The other-credits window `tds16a`: the certificate boxes, the list of the year's
// certificates and the buttons ADD, MODIFY and DELETE.
#include <QComboBox>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "incomeheads/tds16a.h"
#include "platform/ui/text.h"
#include "platform/ui/windows.h"

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tav::incomeheads {

// The fixed state list, each name padded to 19 characters, entry 9 chosen; names can
// be typed as well.
QComboBox* stateList(QWidget* parent, const QString& name);
// The drop-down's text and its position (1..35, 0 for a typed name).
std::pair<std::string, int> chosenState(const QComboBox* box);
void showState(QComboBox* box, const std::string& text, int position);
// A read-only list of whole rows, one chosen at a time.
QTableWidget* rowList(QWidget* parent, const QStringList& headers);
// Each word of the box capitalised when it is left.
void properOnLeave(QLineEdit* box);

// Opens a window over its logic, or brings the open one forward. When the logic
// refuses to open (a table missing or not to be upgraded) its message is shown and
// nothing opens.
template <class Form, class Logic>
Form* openWindow(QPointer<Form>& open, Logic logic) {
    if (open) {
        ui::bringToFront(open);
        return open;
    }
    Form* w = nullptr;
    ui::guarded([&] {
        if (auto refused = logic.open()) {
            ui::messagebox(ui::fromCp1252(*refused), ui::style::Exclamation);
            return;
        }
        w = new Form(std::move(logic));
    });
    if (!w) return nullptr;
    w->setAttribute(Qt::WA_DeleteOnClose);
    open = w;
    ui::centreInWorkArea(w);
    ui::bringToFront(w);
    return w;
}

class Tds16aForm : public QWidget {
public:
    explicit Tds16aForm(OtherCredits logic, QWidget* parent = nullptr);

    QLineEdit* box(const char* name) const;   // "tan", "name", ... as the faults name them
    QComboBox* state() const { return state_; }
    QTableWidget* list() const { return list_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* modifyButton() const { return modify_; }
    QPushButton* deleteButton() const { return delete_; }
    Credit entered() const;
    void pick(int row);   // a double click on a list row

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    QWidget* checked();
    void refresh();
    void resetAfterChange();
    void add();
    void modify();
    void remove();

    OtherCredits logic_;
    QComboBox* state_ = nullptr;
    QTableWidget* list_ = nullptr;
    QPushButton *add_ = nullptr, *modify_ = nullptr, *delete_ = nullptr;
    std::vector<uint32_t> rows_;
    uint32_t picked_ = 0;
};

Tds16aForm* openTds16a();

}  // namespace tav::incomeheads
