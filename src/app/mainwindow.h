#pragma once
// The program's main window: the frame the menu and the forms live in.
#include <QMainWindow>

#include <functional>

namespace tav {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;
};

// Runs the program's event loop with `start` as its first event. Once the loop is over
// (Exit, Ctrl+Q) this copy's hold on its company ends, before any window goes.
// Returns the loop's exit code.
int runMainWindow(MainWindow& window, const std::function<void()>& start);

}  // namespace tav
