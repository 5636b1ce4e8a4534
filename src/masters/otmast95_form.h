#pragma once
// The window of the section-195 deductee master (`95otmast`).
#include <QWidget>

#include <cstdint>
#include <vector>

#include "masters/otmast95.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace tav::masters {

class NonResidentMasterWindow : public QWidget {
    Q_OBJECT
public:
    explicit NonResidentMasterWindow(QWidget* parent = nullptr);

    // False when the window could not open (its message was shown).
    bool opened() const { return opened_; }
    NonResidentMaster& logic() { return logic_; }

    QLineEdit* codeBox() const { return code_; }
    QLineEdit* nameBox() const { return name_; }
    QLineEdit* panBox() const { return pan_; }
    QComboBox* placeholderList() const { return placeholders_; }
    QComboBox* statusList() const { return status_; }
    QComboBox* countryList() const { return country_; }
    QComboBox* underSectionList() const { return ussec_; }
    QComboBox* natureList() const { return nature_; }
    QComboBox* tdsAtList() const { return tdsAt_; }
    QLineEdit* rateBox() const { return trate_; }
    QLineEdit* surchargeBox() const { return surcharge_; }
    QLineEdit* cessBox() const { return cess_; }
    QLineEdit* totalBox() const { return total_; }
    QLineEdit* lowRateBox() const { return lrate_; }
    QLineEdit* certBox() const { return cert_; }
    QLineEdit* emailBox() const { return email_; }
    QLineEdit* contactBox() const { return contact_; }
    QLineEdit* addressBox() const { return address_; }
    QLineEdit* taxidBox() const { return taxid_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* modifyButton() const { return modify_; }
    QPushButton* deleteButton() const { return delete_; }
    QTreeWidget* list() const { return list_; }
    QComboBox* sortList() const { return sort_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void wire();
    void pull();
    void push();
    void fillList();
    QWidget* widgetFor(Box box) const;
    void go(const Step& step);
    void goLater(QWidget* target);

    NonResidentMaster logic_;
    bool opened_ = false;
    bool pushing_ = false;
    std::vector<uint32_t> listed_;

    QLineEdit* code_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* pan_ = nullptr;
    QComboBox* placeholders_ = nullptr;
    QComboBox* status_ = nullptr;
    QComboBox* country_ = nullptr;
    QComboBox* ussec_ = nullptr;
    QComboBox* nature_ = nullptr;
    QComboBox* tdsAt_ = nullptr;
    QLineEdit* trate_ = nullptr;
    QLineEdit* surcharge_ = nullptr;
    QLineEdit* cess_ = nullptr;
    QLineEdit* total_ = nullptr;
    QLineEdit* lrate_ = nullptr;
    QLineEdit* cert_ = nullptr;
    QLineEdit* email_ = nullptr;
    QLineEdit* contact_ = nullptr;
    QLineEdit* address_ = nullptr;
    QLineEdit* taxid_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* modify_ = nullptr;
    QPushButton* delete_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QComboBox* sort_ = nullptr;
};

}  // namespace tav::masters
