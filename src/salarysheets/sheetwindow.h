#pragma once
// The window of a sheet or dialog: it draws the controller's controls, forwards
// entering, leaving, clicks, Enter, Esc and the close box to it, shows what it holds
// after each event, and shows the dialogs it opens with itself disabled meanwhile.
#include <QWidget>

#include <map>
#include <memory>
#include <string>

#include "salarysheets/sheetkit.h"

class QLabel;

namespace tav::salarysheets {

class SheetWindow : public QWidget {
public:
    explicit SheetWindow(std::unique_ptr<Sheet> sheet, QWidget* parent = nullptr);
    ~SheetWindow() override;

    Sheet& sheet() { return *sheet_; }
    // The widget of a control (tests); null for an unknown name.
    QWidget* control(const std::string& name) const;
    // The dialog window this one has open, if any.
    SheetWindow* child() const { return child_; }
    // Shows the window in the work area with the keyboard where the controller wants it.
    void present();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::string nameOf(QObject* o) const;
    void run(const std::function<void()>& step);
    void sync();
    void showChild(std::unique_ptr<Sheet> dialog);

    std::unique_ptr<Sheet> sheet_;
    std::map<std::string, QWidget*> widgets_;
    std::map<std::string, QLabel*> captions_;
    SheetWindow* child_ = nullptr;
    bool syncing_ = false;
};

// Shows a sheet as a window of its own.
SheetWindow* showSheet(std::unique_ptr<Sheet> sheet);

}  // namespace tav::salarysheets
