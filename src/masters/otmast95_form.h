/*
 * Declares a window that holds its logic by value and hands it to the base class through master().
 * The private overrides are the hooks that build the boxes, carry values to and from logic_ and
 * turn a box named in a step into a widget. The getters lend out the logic and the widgets; the
 * window keeps them.
 */
#pragma once
// The window of the section-195 deductee master (`95otmast`).
#include <vector>

#include "masters/otmast95.h"
#include "masters/otmastcommon_form.h"

namespace tav::masters {

class NonResidentMasterWindow : public MasterWindowBase {
    Q_OBJECT
public:
    explicit NonResidentMasterWindow(QWidget* parent = nullptr);

    NonResidentMaster& logic() { return logic_; }

    QComboBox* countryList() const { return country_; }
    QComboBox* underSectionList() const { return ussec_; }
    QComboBox* natureList() const { return nature_; }
    QLineEdit* emailBox() const { return email_; }
    QLineEdit* contactBox() const { return contact_; }
    QLineEdit* addressBox() const { return address_; }
    QLineEdit* taxidBox() const { return taxid_; }

protected:
    bool ownEvent(QObject* watched, QEvent* event) override;

private:
    DeducteeMaster& master() override { return logic_; }
    void build() override;
    void wire() override;
    void pullOwn() override;
    void pushOwnTexts() override;
    void pushOwnLists() override;
    std::vector<QComboBox*> ownLists() const override;
    void pushOwnEnabling() override;
    QWidget* ownWidgetFor(Box box) const override;

    NonResidentMaster logic_;

    // These pointers are null until build() makes the widgets with the window as their parent,
    // which then frees them.
    QComboBox* country_ = nullptr;
    QComboBox* ussec_ = nullptr;
    QComboBox* nature_ = nullptr;
    QLineEdit* email_ = nullptr;
    QLineEdit* contact_ = nullptr;
    QLineEdit* address_ = nullptr;
    QLineEdit* taxid_ = nullptr;
};

}  // namespace tav::masters
