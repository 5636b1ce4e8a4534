#pragma once
// The sign-in window `user` and the user maintenance window `userm`.
#include <QWidget>

#include "shell/users.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace tav::shell {

// Sign-in: a user name and a password. It cannot be closed except by signing in;
// on success it sets xuser, closes and opens the year-and-company picker.
class UserWindow : public QWidget {
    Q_OBJECT
public:
    explicit UserWindow(QWidget* parent = nullptr);

    QLineEdit* nameBox() const { return name_; }
    QLineEdit* passwordBox() const { return password_; }
    bool signedIn() const { return signedIn_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void testSignIn();

    QLineEdit* name_ = nullptr;
    QLineEdit* password_ = nullptr;
    bool signedIn_ = false;
    bool testing_ = false;
    bool entryRefused_ = false;   // the focus was sent back from the password box
};

// User maintenance: the list of users, ADD and MODIFY (of a password). It cannot be
// closed until its count of users (`cvf`, recounted by ADD, MODIFY and CANCEL) is
// above 0; closing it opens the sign-in window.
class UserMaintenanceWindow : public QWidget {
    Q_OBJECT
public:
    explicit UserMaintenanceWindow(QWidget* parent = nullptr);

    QListWidget* list() const { return list_; }
    QLineEdit* nameBox() const { return name_; }
    QLineEdit* currentPasswordBox() const { return current_; }
    QLineEdit* passwordBox() const { return password_; }
    QLineEdit* rePasswordBox() const { return rePassword_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* modifyButton() const { return modify_; }
    QPushButton* cancelButton() const { return cancel_; }
    int cvf() const { return cvf_; }
    bool closable() const { return cvf_ > 0; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onAdd();
    void onModify();
    void onCancel();
    void onPick(QListWidgetItem* item);
    void refreshList();
    void clearBoxes();
    void setModifying(bool modifying);
    void recount();
    bool showRefusal(const UserAnswer& answer);

    QListWidget* list_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* current_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* rePassword_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* modify_ = nullptr;
    QPushButton* cancel_ = nullptr;
    int cvf_ = 0;
};

}  // namespace tav::shell
