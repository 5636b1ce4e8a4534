#pragma once
// The program's main window: the frame the menu and the forms live in.
#include <QMainWindow>

namespace tav {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};

}  // namespace tav
