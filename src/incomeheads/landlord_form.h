#pragma once
// The landlord window: four pairs of name and PAN boxes, no buttons; it is closed by
// its close box only, which the entry rules offer and take away.
#include <QWidget>

#include <array>

#include "incomeheads/landlord.h"

class QLineEdit;

namespace tav::incomeheads {

// A window of these forms closing: when the salary form was disabled for it, the form
// is enabled again and `msalshow` set.
void releaseSalaryForm();
// The run of these windows: the current employee and year, the company's category.
taxengine::Run windowRun();

class LandlordForm : public QWidget {
public:
    LandlordForm(taxengine::Run run, const Landlords& stored, bool hasOwnRow, QWidget* parent = nullptr);

    QLineEdit* nameBox(int pair) const { return names_[size_t(pair)]; }
    QLineEdit* panBox(int pair) const { return pans_[size_t(pair)]; }
    bool closable() const { return entry_.closable(); }
    Landlords entered() const;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    // Escape closes the window as its close box does (with the same checks).
    void keyPressEvent(QKeyEvent* e) override;

private:
    void showRules();
    void focusBox(const std::string& name);

    taxengine::Run run_;
    bool hasOwnRow_;
    LandlordEntry entry_;
    std::array<QLineEdit*, 4> names_{}, pans_{};
    bool adjusting_ = false;
};

// Opens the window for the current employee and year (or brings the open one
// forward); the salary form is disabled meanwhile. A table that is missing or cannot
// be upgraded: its message, and the window stays shut.
LandlordForm* openLandlords();

}  // namespace tav::incomeheads
