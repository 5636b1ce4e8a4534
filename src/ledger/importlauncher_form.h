#pragma once
// The small launcher of both imports: a caption, one labelled list and "Proceed". The
// import shows its progress in the launcher's caption.
#include <QWidget>

#include <functional>

class QComboBox;
class QPushButton;

namespace tav::ledger {

class ImportLauncher : public QWidget {
public:
    // `proceed` gets the list position (1 = first); it returns true when the launcher
    // should close.
    ImportLauncher(const QString& caption, const QString& label, const QStringList& items, int preselected,
                   std::function<bool(ImportLauncher&, int)> proceed, QWidget* parent = nullptr);

    QComboBox* list() const { return list_; }
    QPushButton* proceedButton() const { return proceed_; }
    // "Proceed".
    void proceed();
    // Shows a progress text in the caption and lets the screen catch up.
    void progress(const QString& text);

private:
    std::function<bool(ImportLauncher&, int)> onProceed_;
    QComboBox* list_ = nullptr;
    QPushButton* proceed_ = nullptr;
};

}  // namespace tav::ledger
