#pragma once
// The employee master's boxes (shared by New and Modify / Delete) and the New
// employee window `empmast`.
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <optional>

#include "company/prefs_form.h"
#include "masters/employee.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace tav::masters {

using company::DateBox;

// The boxes and lists of one employee, laid out as the master shows them.
class EmployeeBoxes : public QWidget {
    Q_OBJECT
public:
    enum class Mode { New, Modify };
    explicit EmployeeBoxes(Mode mode, QWidget* parent = nullptr);

    // What the boxes hold (a date that is no date reads as empty: see badDate()).
    EmployeeEntry entry() const;
    // Shows a picked employee: a sex other than M or F leaves the Sex list as it is,
    // an answer of 0 leaves its list blank.
    void showEntry(const EmployeeEntry& e);
    // Every text box emptied, Pin, Telephone No and STD Code 0, the dates empty; the
    // lists keep their choices.
    void clearBoxes();
    // The lists as a new form fills them.
    void presetLists(int hra);
    // The boxes a check may have filled (code, PAN, date of birth).
    void takeBack(const EmployeeEntry& e);
    // The first date box whose text is no date, after saying so; nullptr when none.
    QWidget* badDate();
    QWidget* box(EmployeeBox b) const;

    QLineEdit* code() const { return code_; }
    QLabel* codeHint() const { return codeHint_; }
    QLineEdit* name() const { return name_; }
    QLineEdit* pan() const { return pan_; }
    QLineEdit* pf() const { return pf_; }
    QLineEdit* wcr() const { return wcr_; }
    DateBox* dob() const { return dob_; }
    QComboBox* sex() const { return sex_; }
    QLineEdit* father() const { return father_; }
    QLineEdit* designation() const { return designation_; }
    QLineEdit* add4() const { return add4_; }
    QLineEdit* add5() const { return add5_; }
    QLineEdit* add1() const { return add1_; }
    QLineEdit* add2() const { return add2_; }
    QLineEdit* add3() const { return add3_; }
    QComboBox* state() const { return state_; }
    QLineEdit* pin() const { return pin_; }
    QLineEdit* stdCode() const { return std_; }
    QLineEdit* telephone() const { return telephone_; }
    QLineEdit* email() const { return email_; }
    DateBox* doj() const { return doj_; }
    DateBox* dol() const { return dol_; }
    QComboBox* hra() const { return hra_; }
    QComboBox* da() const { return da_; }
    QComboBox* disabled() const { return disabled_; }
    // Every box and list but the code box, in tab order.
    QList<QWidget*> entryWidgets() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void listAsked();   // F3 in the code box

private:
    Mode mode_;
    QLineEdit* code_ = nullptr;
    QLabel* codeHint_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* pan_ = nullptr;
    QLineEdit* pf_ = nullptr;
    QLineEdit* wcr_ = nullptr;
    DateBox* dob_ = nullptr;
    QComboBox* sex_ = nullptr;
    QLineEdit* father_ = nullptr;
    QLineEdit* designation_ = nullptr;
    QLineEdit* add4_ = nullptr;
    QLineEdit* add5_ = nullptr;
    QLineEdit* add1_ = nullptr;
    QLineEdit* add2_ = nullptr;
    QLineEdit* add3_ = nullptr;
    QComboBox* state_ = nullptr;
    QLineEdit* pin_ = nullptr;
    QLineEdit* std_ = nullptr;
    QLineEdit* telephone_ = nullptr;
    QLineEdit* email_ = nullptr;
    DateBox* doj_ = nullptr;
    DateBox* dol_ = nullptr;
    QComboBox* hra_ = nullptr;
    QComboBox* da_ = nullptr;
    QComboBox* disabled_ = nullptr;
};

// Masters > Employees > New: one employee at a time; stays open for the next.
class EmployeeForm : public QWidget {
    Q_OBJECT
public:
    // `hra`: the HRA answer to preselect (openNewEmployee()).
    explicit EmployeeForm(int hra, QWidget* parent = nullptr);

    EmployeeBoxes* boxes() const { return boxes_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }
    // The read-only list F3 opened (nullptr when none is open).
    QWidget* employeeList() const { return list_; }

private:
    void onSave();
    void onCancel();
    void openList();

    EmployeeBoxes* boxes_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPointer<QWidget> list_;
    EmployeeEntry checked_;
};

}  // namespace tav::masters
