#pragma once
// The windows of the re-index passes: `rindex` (Housekeeping > Indexing, one
// button) and `trindex` (the first open of a company-year, no button). Both show
// the table being processed and the tag being built, and how far the pass is.
#include <QElapsedTimer>
#include <QWidget>

#include <string>

#include "company/reindex.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace tav::company {

// The closing messages of a pass: the faults (the pass then did not finish), the
// refused codes, otherwise "Indexing Done !", which closes itself after 4096 ms
// (without a time-out after a first open that found no employee at all).
void showPassEnd(const PassResult& result, bool firstOpen);


class ReindexWindow : public QWidget {
    Q_OBJECT
public:
    // `firstOpen`: the window of the first open, without a button.
    explicit ReindexWindow(bool firstOpen, QWidget* parent = nullptr);

    QLineEdit* sourceBox() const { return source_; }
    QLineEdit* targetBox() const { return target_; }
    QPushButton* startButton() const { return start_; }   // nullptr in the first-open window
    // Shows what the pass is working on now.
    void showProgress(const std::string& source, const std::string& target);
    // How far the pass is.
    void showHowFar(int done, int total);
    QProgressBar* bar() const { return bar_; }
    QLabel* howFar() const { return count_; }
    // Sinks for the pass that keep the window painted while it runs: what they are
    // told is shown and painted at most every 100 ms, the last of it by showLatest().
    ProgressSink sink();
    HowFar howFarSink();
    // Shows what the sinks were told last.
    void showLatest();

    // Housekeeping: runs the pass, shows its end and closes the window.
    void startIndexing();

protected:
    // A running pass cannot be left half way.
    void closeEvent(QCloseEvent* event) override;

private:
    QLineEdit* source_ = nullptr;
    QLineEdit* target_ = nullptr;
    QPushButton* start_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* count_ = nullptr;
    bool running_ = false;
    // what the sinks were told since the window was last painted
    void paintWhenDue();
    std::string toldSource_, toldTarget_;
    int toldDone_ = -1, toldTotal_ = 0;
    bool told_ = false;
    QElapsedTimer painted_;
};

// The first-open pass in its window: shown, run to its end, its closing message
// shown, closed.
PassResult runFirstOpenWindow();

// Opens Housekeeping > Indexing (the opener "rindex").
void openReindexWindow();

}  // namespace tav::company
