#pragma once
// The company form window `ncomp`. The checks, the loading and the saving are in
// companyform.h and companysave.h; this window reads its boxes, calls them, shows
// what they return and moves the focus.
#include <QPointer>
#include <QWidget>

#include <map>

#include "company/companyform.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace tav::ui {
class TableModel;
}

namespace tav::company {

class CompanyForm : public QWidget {
    Q_OBJECT
public:
    // Opens in the mode of `xchoice` for the year `xyear` (and, in modes 2 and 3,
    // the company `xccode`).
    explicit CompanyForm(QWidget* parent = nullptr);
    ~CompanyForm() override;

    int mode() const { return mode_; }
    // The box, list or button of a control name.
    QWidget* widget(Box box) const;
    QLineEdit* lineEdit(Box box) const;
    QComboBox* list(Box box) const;
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }
    QTableView* companyList() const { return grid_; }
    QLabel* statusLine() const { return status_; }

    // Closing leaves the open company open (the form a portal window opened for a
    // missing sign-in).
    void keepCompanyOpen() { keepOpen_ = true; }
    bool keepsCompanyOpen() const { return keepOpen_; }

    // What the boxes hold now.
    CompanyFields fields() const;
    // Puts values into the boxes (a box whose text is already the same is left alone).
    void setFields(const CompanyFields& f);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void fillLists();
    void load();
    void wire();
    void onLeave(Box box);
    void onCategory(int index);
    void onGst(int index);
    void onSave();
    void onCancel();
    void showCompanyList();
    void hideCompanyList();
    void followCategory();
    void followGst();
    void focusLater(QWidget* w);
    void updateStatus(QWidget* now);
    std::optional<Box> boxOf(const QObject* w) const;

    int mode_ = kModeNew;
    std::string year_;
    bool loading_ = false;
    bool closed_ = false;
    bool keepOpen_ = false;
    std::map<Box, QWidget*> widgets_;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QTableView* grid_ = nullptr;
    ui::TableModel* gridModel_ = nullptr;
    QLabel* status_ = nullptr;
};

// Opens the company form, or brings the open one to the front. Returns it.
CompanyForm* showCompanyFormWindow();
// The form in Modify mode for the open company, for a sign-in the portal windows miss;
// closing it leaves the company open. Nothing when no company is open.
CompanyForm* showSignInForm();

}  // namespace tav::company
