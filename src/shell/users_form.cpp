#include "shell/users_form.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <optional>

#include "platform/paths/paths.h"
#include "platform/ui/focuscheck.h"
#include "platform/ui/windows.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/text.h"
#include "shell/globals.h"
#include "shell/openers.h"

namespace tav::shell {

namespace {

const char kCaption[] = "USER WINDOW";

// The messages of these windows have no icon and offer OK only.
void say(const std::string& text) { ui::messagebox(QString::fromStdString(text), ui::style::Ok); }

// Runs a step of the logic; a table that cannot be read or written is reported
// and the step counts as not done.
template <class F>
std::optional<UserAnswer> guarded(F&& step) {
    try {
        return step();
    } catch (const std::exception& e) {
        ui::messagebox(QString::fromUtf8(e.what()), ui::style::Stop);
        return std::nullopt;
    }
}

std::string textOf(const QLineEdit* box) { return ui::toCp1252(box->text()); }

void focusLater(QWidget* box) {
    QPointer<QWidget> target(box);
    QTimer::singleShot(0, box, [target] {
        if (target) target->setFocus(Qt::OtherFocusReason);
    });
}

void setIcon(QWidget* w) {
    if (auto icon = paths::findExisting(paths::join({globals().xwdir, "doc.ico"})))
        w->setWindowIcon(QIcon(QString::fromStdString(*icon)));
}

// A password box shows an asterisk for every character, whatever the style's habit.
void makePasswordBox(QLineEdit* box) {
    box->setEchoMode(QLineEdit::Password);
    box->setStyleSheet("lineedit-password-character: 42;");
}

// User names and passwords: at most 10 letters or digits.
void limitToCode(QLineEdit* box) {
    box->setMaxLength(10);
    box->setValidator(new QRegularExpressionValidator(QRegularExpression("[A-Za-z0-9]{0,10}"), box));
}

constexpr Qt::WindowFlags kNoButtons = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

// Opens the window held in `slot`, or brings the open one to the front.
template <class W>
void openOnce(QPointer<W>& slot) {
    if (!slot) {
        slot = new W;
        slot->setAttribute(Qt::WA_DeleteOnClose);
        ui::centreInWorkArea(slot);
    }
    ui::bringToFront(slot);
}

}  // namespace

// ---------------------------------------------------------------- sign-in

UserWindow::UserWindow(QWidget* parent) : QWidget(parent, kNoButtons) {
    setObjectName("user");
    setWindowTitle(kCaption);
    setIcon(this);

    auto* grid = new QGridLayout(this);
    name_ = new QLineEdit(this);
    password_ = new QLineEdit(this);
    makePasswordBox(password_);
    grid->addWidget(new QLabel("USER NAME", this), 0, 0);
    grid->addWidget(name_, 0, 1);
    grid->addWidget(new QLabel("PASSWORD", this), 1, 0);
    grid->addWidget(password_, 1, 1);

    // Entering the password box needs the name of a user.
    ui::onFocusCheck(password_, [this]() -> QWidget* {
        const std::optional<UserAnswer> a = guarded([&] { return checkSignInName(textOf(name_)); });
        entryRefused_ = !a || !a->ok;
        if (!entryRefused_) return nullptr;
        if (a) say(a->message);
        return name_;
    });
    // Leaving it tests the sign-in.
    password_->installEventFilter(this);
    connect(password_, &QLineEdit::returnPressed, this, &UserWindow::testSignIn);
    // Enter in the name goes on to the password, as Tab does
    connect(name_, &QLineEdit::returnPressed, this, [this] { password_->setFocus(Qt::TabFocusReason); });
    name_->setFocus();
}

bool UserWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == password_ && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
        if (entryRefused_) {   // sent back to the name: the box was never really entered
            entryRefused_ = false;
            return false;
        }
        // Shift+Tab goes back to mend the name without testing, so a wrong (but
        // existing) name never traps the user in the password box.
        if (reason != Qt::BacktabFocusReason) testSignIn();
    }
    return QWidget::eventFilter(watched, event);
}

void UserWindow::testSignIn() {
    if (testing_ || signedIn_) return;
    testing_ = true;
    const std::optional<UserAnswer> a = guarded([&] { return signIn(textOf(name_), textOf(password_)); });
    if (!a || !a->ok) {
        if (a) say(a->message);
        testing_ = false;
        password_->selectAll();
        focusLater(password_);
        return;
    }
    testing_ = false;
    signedIn_ = true;
    password_->clear();
    close();
    runOpener("yearselc");
}

void UserWindow::closeEvent(QCloseEvent* event) {
    // Only a sign-in closes it (or quitting the program).
    if (signedIn_) event->accept();
    else event->ignore();
}

// ---------------------------------------------------------------- maintenance

UserMaintenanceWindow::UserMaintenanceWindow(QWidget* parent) : QWidget(parent, kNoButtons) {
    setObjectName("userm");
    setWindowTitle(kCaption);
    setIcon(this);

    list_ = new QListWidget(this);
    name_ = new QLineEdit(this);
    current_ = new QLineEdit(this);
    password_ = new QLineEdit(this);
    rePassword_ = new QLineEdit(this);
    for (QLineEdit* box : {name_, current_, password_, rePassword_}) limitToCode(box);
    for (QLineEdit* box : {current_, password_, rePassword_}) makePasswordBox(box);
    add_ = new QPushButton("ADD", this);
    modify_ = new QPushButton("MODIFY", this);
    cancel_ = new QPushButton("CANCEL", this);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("USER NAME", this), 0, 0);
    grid->addWidget(name_, 0, 1);
    grid->addWidget(new QLabel("CURRENT PASSWORD", this), 1, 0);
    grid->addWidget(current_, 1, 1);
    grid->addWidget(new QLabel("PASSWORD", this), 2, 0);
    grid->addWidget(password_, 2, 1);
    grid->addWidget(new QLabel("RE-PASSWORD", this), 3, 0);
    grid->addWidget(rePassword_, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add_);
    buttons->addWidget(modify_);
    buttons->addWidget(cancel_);
    auto* right = new QVBoxLayout;
    right->addLayout(grid);
    right->addLayout(buttons);
    right->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(list_);
    layout->addLayout(right);
    setTabOrder(list_, name_);
    setTabOrder(name_, current_);
    setTabOrder(current_, password_);
    setTabOrder(password_, rePassword_);
    setTabOrder(rePassword_, add_);
    setTabOrder(add_, modify_);
    setTabOrder(modify_, cancel_);

    ui::onFocusCheck(password_, [this]() -> QWidget* {
        if (!name_->text().trimmed().isEmpty()) return nullptr;
        say(usertext::EnterUserName);
        return name_;
    });
    ui::onFocusCheck(rePassword_, [this]() -> QWidget* {
        if (!password_->text().trimmed().isEmpty()) return nullptr;
        say(usertext::EnterPassword);
        return password_;
    });
    connect(add_, &QPushButton::clicked, this, &UserMaintenanceWindow::onAdd);
    connect(modify_, &QPushButton::clicked, this, &UserMaintenanceWindow::onModify);
    connect(cancel_, &QPushButton::clicked, this, &UserMaintenanceWindow::onCancel);
    connect(list_, &QListWidget::itemDoubleClicked, this, &UserMaintenanceWindow::onPick);
    // Enter goes on to the next box, as Tab does
    connect(name_, &QLineEdit::returnPressed, this,
            [this] { (current_->isEnabled() ? current_ : password_)->setFocus(Qt::TabFocusReason); });
    connect(current_, &QLineEdit::returnPressed, this, [this] { password_->setFocus(Qt::TabFocusReason); });
    connect(password_, &QLineEdit::returnPressed, this, [this] { rePassword_->setFocus(Qt::TabFocusReason); });

    refreshList();
    setModifying(false);
    cvf_ = 0;
    name_->setFocus();
}

void UserMaintenanceWindow::refreshList() {
    list_->clear();
    try {
        for (const std::string& n : userNames()) list_->addItem(ui::fromCp1252(n));
    } catch (const std::exception& e) {
        ui::messagebox(QString::fromUtf8(e.what()), ui::style::Stop);
    }
}

void UserMaintenanceWindow::clearBoxes() {
    for (QLineEdit* box : {name_, current_, password_, rePassword_}) box->clear();
}

void UserMaintenanceWindow::setModifying(bool modifying) {
    add_->setEnabled(!modifying);
    modify_->setEnabled(modifying);
    // The current password is asked for only when one is being changed.
    current_->setEnabled(modifying);
    if (!modifying) current_->clear();
}

void UserMaintenanceWindow::recount() {
    try {
        cvf_ = userCount();
    } catch (const std::exception& e) {
        ui::messagebox(QString::fromUtf8(e.what()), ui::style::Stop);
    }
    const bool closeButton = windowFlags().testFlag(Qt::WindowCloseButtonHint);
    if (closeButton != closable()) {
        const bool visible = isVisible();
        setWindowFlag(Qt::WindowCloseButtonHint, closable());
        if (visible) {   // a change of flags hides the window
            show();
            activateWindow();
        }
    }
}

bool UserMaintenanceWindow::showRefusal(const UserAnswer& answer) {
    if (answer.ok) return false;
    say(answer.message);
    QLineEdit* box = nullptr;
    switch (answer.focus) {
    case UserBox::Name: box = name_; break;
    case UserBox::CurrentPassword: box = current_; break;
    case UserBox::Password: box = password_; break;
    case UserBox::RePassword: box = rePassword_; break;
    case UserBox::None: break;
    }
    if (box) box->setFocus(Qt::OtherFocusReason);
    return true;
}

void UserMaintenanceWindow::onAdd() {
    const std::optional<UserAnswer> a =
        guarded([&] { return addUser(textOf(name_), textOf(password_), textOf(rePassword_)); });
    if (!a || showRefusal(*a)) return;
    refreshList();
    clearBoxes();
    recount();
    list_->setFocus(Qt::OtherFocusReason);
}

void UserMaintenanceWindow::onPick(QListWidgetItem* item) {
    if (!item) return;
    name_->setText(item->text());
    current_->clear();
    password_->clear();
    rePassword_->clear();
    setModifying(true);
    current_->setFocus(Qt::OtherFocusReason);
}

void UserMaintenanceWindow::onModify() {
    const std::optional<UserAnswer> a = guarded([&] {
        return modifyUser(textOf(name_), textOf(current_), textOf(password_), textOf(rePassword_));
    });
    if (!a || showRefusal(*a)) return;
    setModifying(false);
    clearBoxes();
    recount();
}

void UserMaintenanceWindow::onCancel() {
    bool empty = !modify_->isEnabled();
    for (QLineEdit* box : {name_, current_, password_, rePassword_}) empty = empty && box->text().isEmpty();
    clearBoxes();
    setModifying(false);
    recount();
    // with nothing left to cancel, CANCEL ends the window (once it may close)
    if (empty && closable()) close();
}

void UserMaintenanceWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Escape is CANCEL, then the window closes when it may
        onCancel();
        if (isVisible() && closable()) close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void UserMaintenanceWindow::closeEvent(QCloseEvent* event) {
    if (!closable()) {
        event->ignore();
        return;
    }
    event->accept();
    runOpener("user");
}

// ---------------------------------------------------------------- openers

void registerUserOpeners() {
    registerOpener("user", [] {
        static QPointer<UserWindow> window;
        openOnce(window);
    });
    registerOpener("userm", [] {
        static QPointer<UserMaintenanceWindow> window;
        openOnce(window);
    });
}

}  // namespace tav::shell
