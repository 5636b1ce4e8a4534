#pragma once
// The window `upgrade`: shown by start-up while the roll-over runs, with the code of
// the company and then the path of each table being carried forward. It has no
// close, minimise or maximise control and closes itself at the end.
#include <QWidget>

#include "company/rollover.h"

class QLineEdit;

namespace tav::company {

class UpgradeWindow : public QWidget {
    Q_OBJECT
public:
    explicit UpgradeWindow(QWidget* parent = nullptr);

    // Runs the roll-over in the window (shown first) and closes it at the end.
    RolloverReport run();

    QLineEdit* progressBox() const { return box_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showCompany(const std::string& code);
    void showTable(const std::string& path);

    QLineEdit* box_ = nullptr;
    bool finished_ = false;
};

}  // namespace tav::company
