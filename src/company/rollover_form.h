#pragma once
// The window `upgrade`: shown by start-up while the roll-over runs, with the code of
// the company and then the path of each table being carried forward, and how many
// companies are done. While a question waits the box says so. It has no
// close, minimise or maximise control and closes itself at the end.
#include <QWidget>

#include "company/rollover.h"

class QLabel;
class QLineEdit;
class QProgressBar;

namespace tav::company {

class UpgradeWindow : public QWidget {
    Q_OBJECT
public:
    explicit UpgradeWindow(QWidget* parent = nullptr);

    // Runs the roll-over in the window (shown first) and closes it at the end.
    RolloverReport run();

    QLineEdit* progressBox() const { return box_; }
    QProgressBar* bar() const { return bar_; }
    QLabel* howFar() const { return count_; }
    // The roll-over's questions go through this: the box says that an answer is
    // awaited while the question waits.
    int askInWindow(const std::string& text, int flags);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showCompany(const std::string& code);
    void showTable(const std::string& path);

    void showCompanies(int done, int total);

    QLineEdit* box_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* count_ = nullptr;
    bool finished_ = false;
};

}  // namespace tav::company
