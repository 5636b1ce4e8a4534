#pragma once
// The month page's widget: boxes, the PF list, the lock notice and the two save
// buttons. It shows the controller's boxes and forwards every event to it.
#include <QWidget>

#include <map>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;

namespace tav::salaryform {

class MonthPageController;

class MonthPageWidget : public QWidget {
public:
    MonthPageWidget(MonthPageController& page, QWidget* parent);
    // Shows the controller's boxes, the PF list and the tax lock.
    void showPage();
    void focusBox(const std::string& name);
    QLineEdit* box(const std::string& name) const;
    QComboBox* pfList() const { return pfType_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* addBox(const std::string& name, int width, int decimals, bool readOnly = false);

    MonthPageController& page_;
    std::map<std::string, QLineEdit*> boxes_;
    std::map<QObject*, std::string> names_;
    QComboBox* pfType_ = nullptr;
    QLabel* lockNotice_ = nullptr;
    bool showing_ = false;
};

}  // namespace tav::salaryform
