#pragma once
// The window of long work done in the window's own thread: a title, a line that says
// what is being done, a bar and "n of m" for how far. It repaints at most every
// 50 ms (user input waits until the work is done) and cannot be closed by the user.
#include <QElapsedTimer>
#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace tav::ui {

class ProgressWindow : public QWidget {
public:
    explicit ProgressWindow(const QString& title, QWidget* parent = nullptr);
    // What is being done now, and how far: `done` of `total` steps (total 0: unknown).
    void step(const QString& what, int done, int total);
    // The work is over: the window may close, and closes.
    void finish();

    QString what() const;
    QString howFar() const;
    int value() const;
    int maximum() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void paintSoon(bool now);

    QLabel* what_;
    QLabel* count_;
    QProgressBar* bar_;
    QElapsedTimer clock_;
    bool finished_ = false;
};

// "3 of 120"; empty for an unknown total.
QString howFarText(int done, int total);

}  // namespace tav::ui
