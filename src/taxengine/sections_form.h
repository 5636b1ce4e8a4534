#pragma once
// The window shared by the thirteen section dialogs: the boxes of the dialog's
// inputs, "OK" as the only way out; the chapter VI-A form is disabled while it is open.
#include <QWidget>

#include "taxengine/engine.h"
#include "taxengine/sections.h"

class QPushButton;

namespace tav::taxengine {

class SectionDialogForm : public QWidget {
public:
    SectionDialogForm(const SectionDialog& dialog, Run run, QWidget* parent = nullptr);
    QWidget* control(const QString& field) const;   // by field name; "senior" for the 80D question
    QPushButton* okButton() const { return ok_; }
    void ok();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    SectionEntry read(QWidget** bad) const;
    const SectionDialog& dialog_;
    Run run_;
    QPushButton* ok_ = nullptr;
    bool done_ = false;
};

// Opens the dialog of that name for the current employee and year.
SectionDialogForm* openSectionDialog(const std::string& name);

}  // namespace tav::taxengine
