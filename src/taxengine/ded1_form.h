#pragma once
// The chapter VI-A form "Deduction u/s 80": the section list, the amount boxes, the
// inline boxes and the total; it recomputes whenever it becomes active or its list
// gets the focus, and on closing enables the window that disabled itself to open it.
#include <QPointer>
#include <QWidget>

#include "taxengine/ded1.h"

class QLabel;
class QLineEdit;
class QListWidget;

namespace tav::taxengine {

class Ded1Form : public QWidget {
public:
    // `opener`: the window that opened the form (enabled again on closing when it had
    // disabled itself).
    Ded1Form(Ded1 logic, QWidget* opener, QWidget* parent = nullptr);

    QListWidget* list() const { return list_; }
    QLabel* description() const { return description_; }
    QLineEdit* box(const char* field) const;   // by field; "total" for the total
    const Ded1& logic() const { return logic_; }
    void choose(int no);   // an entry of the list, by its number
    void recompute();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void show80TT();
    void refresh();
    void leaveInline(QLineEdit* box);

    Ded1 logic_;
    QPointer<QWidget> opener_;
    bool openerDisabled_ = false;
    QListWidget* list_;
    QLabel* description_;
    QLabel* ttLabel_ = nullptr;
};

// Opens the form for the current employee and year (or brings the open one forward);
// `opener` is the window to enable again on closing when it disabled itself.
Ded1Form* openDed1(QWidget* opener);

// The openers of the form, the 80C form, the NSC calculator and the section dialogs.
void registerDeductionOpeners();

}  // namespace tav::taxengine
