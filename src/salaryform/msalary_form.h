#pragma once
// The salary form's window: the twelve month tabs, the monthly boxes and the annual
// summary panel. It only forwards its events to the frame (msalary_frame.h) and shows
// what the frame holds.
#include <map>
#include <memory>

#include <QWidget>

#include "salaryform/msalary_frame.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace tav::salaryform {

class SalaryForm : public QWidget, public FrameView {
public:
    explicit SalaryForm(QWidget* parent = nullptr);
    ~SalaryForm() override;

    SalaryFrame& frame() { return *frame_; }
    QTabWidget* tabs() const { return tabs_; }
    QLineEdit* box(const std::string& name) const;
    QComboBox* taxMethod() const { return taxMethod_; }
    QPushButton* link(const std::string& control) const;
    // The height the summary panel needs to show without scrolling.
    int panelHeight() const { return panelHeight_; }

    // FrameView
    void addPage(int eno, QWidget* page) override;
    void showCaption(const QString& caption) override;
    void showPageEnabled(int eno, bool enabled) override;
    void showActivePage(int eno) override;
    void showPanel() override;
    void showFormEnabled(bool enabled) override;
    void closeForm() override;

protected:
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QWidget* buildPanel();
    QLineEdit* addBox(const std::string& name, bool takesFocus);

    std::unique_ptr<SalaryFrame> frame_;
    QTabWidget* tabs_ = nullptr;
    QComboBox* taxMethod_ = nullptr;
    std::map<std::string, QLineEdit*> boxes_;
    std::map<std::string, QPushButton*> links_;
    std::vector<QWidget*> newRegime_;
    bool closing_ = false;
    bool leftForMessage_ = false;
    int panelHeight_ = 0;
};

// The opener "msalary": the salary form of the current employee (`emp` false while it
// is open).
SalaryForm* openSalaryForm();

}  // namespace tav::salaryform
