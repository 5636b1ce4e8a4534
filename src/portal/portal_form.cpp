/*
 * Builds the portal windows and ties their controls to the functions that place requests, start
 * downloads and check entries. registerPortalOpeners gives each window or download a name; for the
 * windows made here, openWindow creates the window, calls its load and shows it only when load
 * agrees. Much of the behaviour hangs on keyboard focus: the request window stores a receipt
 * number when its box is left, and the download window asks how a download went when its list gets
 * the focus back. Company, user id and password come from the shared globals, which the company
 * form can change while a window is open.
 */
#include "portal/portal_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/clock/clock.h"
#include "platform/strings/strings.h"
#include "platform/ui/boxes.h"
#include "platform/ui/focuscheck.h"
#include "platform/ui/text.h"
#include "platform/ui/windows.h"
#include "portal/ch281.h"
#include "shell/globals.h"
#include "shell/openers.h"
#include "shell/support.h"
#include "shell/wpstc_dates.h"

namespace tav::portal {

namespace {

using strings::trimmed;

QString q(const std::string& s) { return ui::fromCp1252(s); }
std::string t(const QString& s) { return ui::toCp1252(s); }

constexpr const char* kNoCpcUser = "Please Provide \"CPC USER ID\"";
constexpr const char* kNoCompanyOpen = "No company is open. Open a company first.";
// what a Password box shows for a stored password: never the value itself
constexpr const char* kPasswordMask = "********";

// Without a focus policy the box is skipped by Tab and by clicks, so it serves purely as a
// display.
QLineEdit* readOnlyBox(QWidget* parent, const QString& text, bool masked) {
    auto* box = new QLineEdit(parent);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    if (masked) box->setEchoMode(QLineEdit::Password);
    box->setText(text);
    return box;
}

void showSignIn(QLineEdit* user, QLineEdit* password) {
    const shell::Globals& g = shell::globals();
    user->setText(q(strings::rtrimmed(g.xuserid)));
    // The mask has eight characters for any stored password, so the box does not give away the
    // length either.
    password->setText(g.xpassword.empty() ? QString() : QString::fromLatin1(kPasswordMask));
}

// An empty CPC user id sends the user to the company form; true when it did.
bool askForCpcUser() {
    if (!trimmed(shell::globals().xuserid).empty()) return false;
    ui::messagebox(q(kNoCpcUser), ui::style::Information);
    // the company form for the open company, which stays open when the form closes
    shell::runOpener("ncomp_signin");
    return true;
}

// Finds the company form by its object name, because it is opened through a named opener and no
// pointer to it is kept here. A hidden form does not count.
QWidget* companyFormWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("ncomp") && w->isVisible()) return w;
    return nullptr;
}

// Wide enough for the whole caption and the title bar's buttons.
void fitCaption(QWidget* w) { w->setMinimumWidth(w->fontMetrics().horizontalAdvance(w->windowTitle()) + 160); }

// The cast is unchecked, so the caller must have tested the event type. Activation and popup
// reasons are left out: when a message box closes, the list gets the focus back with the
// activation reason, and counting that would bring the same question up again at once.
bool isUserFocus(const QEvent* e) {
    const auto r = static_cast<const QFocusEvent*>(e)->reason();
    return r == Qt::MouseFocusReason || r == Qt::TabFocusReason || r == Qt::BacktabFocusReason ||
           r == Qt::ShortcutFocusReason || r == Qt::OtherFocusReason;
}

}  // namespace

// ---------------------------------------------------------------- requestcpc

RequestWindow::RequestWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("requestcpc");
    setWindowTitle("CPC - Request for Form 16A, Conso, Justification");
    years_ = new QComboBox(this);
    for (const std::string& y : requestYears()) years_->addItem(q(y));
    // A year that is not in the list leaves the first entry chosen.
    years_->setCurrentText(q(preselectedRequestYear(clock::today())));
    quarters_ = new QComboBox(this);
    quarters_->addItems({"Quarter 1", "Quarter 2", "Quarter 3", "Quarter 4"});
    forms_ = new QComboBox(this);
    forms_->addItems({"24Q", "26Q", "27Q"});
    forms_->setCurrentIndex(1);
    receipt_ = new QLineEdit(this);
    receipt_->setMaxLength(15);
    ui::fitToField(receipt_, 17);
    user_ = readOnlyBox(this, {}, false);
    password_ = readOnlyBox(this, {}, true);
    conso_ = new QPushButton("Consolidated File", this);
    form16a_ = new QPushButton("Form 16A", this);
    justi_ = new QPushButton("Justification Report", this);

    auto* grid = new QGridLayout(this);
    int row = 0;
    auto line = [&](const char* label, QWidget* w) {
        grid->addWidget(new QLabel(label, this), row, 0);
        grid->addWidget(w, row++, 1);
    };
    line("Financial Year", years_);
    line("Quarter", quarters_);
    line("Form", forms_);
    line("Receipt No", receipt_);
    line("User ID", user_);
    line("Password", password_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(conso_);
    buttons->addWidget(form16a_);
    buttons->addWidget(justi_);
    grid->addLayout(buttons, row, 0, 1, 2);
    fitCaption(this);

    // Set by hand to match what the lists show: first quarter, second form. The signals are
    // connected only afterwards, because listsChanged reads the receipt from place_, which load()
    // has yet to fill.
    request_.xxyear = t(years_->currentText());
    request_.quarter = 1;
    request_.form = "26Q";
    for (QComboBox* list : {years_, quarters_, forms_}) {
        connect(list, &QComboBox::currentIndexChanged, this, [this] { listsChanged(); });
        list->installEventFilter(this);
    }
    receipt_->installEventFilter(this);
    // textEdited comes from the user's typing and not from setText, so a receipt loaded into the
    // box is not taken for a typed one.
    connect(receipt_, &QLineEdit::textEdited, this, [this] {
        // Only the first keystroke copies the request, which ties the number to the year, form and
        // quarter chosen when typing began.
        if (!typed_) typedFor_ = request_;
        typed_ = true;
    });
    connect(conso_, &QPushButton::clicked, this, [this] { press(kModeConsolidated); });
    connect(form16a_, &QPushButton::clicked, this, [this] { press(kModeForm16A); });
    connect(justi_, &QPushButton::clicked, this, [this] { press(kModeJustification); });
    // A time of 0 means no limit: the box stays until a key or a click.
    keyWait_ = [] { waitWindow(QStringLiteral("Press any key to continue"), 0); };
}

QPushButton* RequestWindow::button(int mode) const {
    return mode == kModeConsolidated ? conso_ : mode == kModeForm16A ? form16a_ : justi_;
}

bool RequestWindow::load() {
    if (shell::globals().xccode.empty()) {
        ui::messagebox(q(kNoCompanyOpen), ui::style::Exclamation);
        return false;
    }
    place_ = openPlace();
    // A failure here makes load return false, and openWindow then deletes the window without
    // showing it.
    if (!ui::guarded([&] { takeAndDeleteRequestFile(place_, ui::boxes()); })) return false;
    showSignIn(user_, password_);
    years_->setFocus();
    // once the window is up, so that the company form opened for the sign-in stands above it
    QTimer::singleShot(0, this, [this] {
        if (askForCpcUser()) watchCompanyForm();
    });
    return true;
}

// Waits for the company form to be destroyed and then either closes this window or shows the user
// id and password as they now stand. When no company form is visible, nothing is watched.
void RequestWindow::watchCompanyForm() {
    if (QWidget* form = companyFormWindow()) {
        QPointer<RequestWindow> self(this);
        connect(form, &QObject::destroyed, this, [self] {
            // the company form closes the open company when it closes
            if (self && shell::globals().xccode.empty()) self->close();
            else if (self) showSignIn(self->user_, self->password_);
        });
    }
}

// Runs when one of the three lists changes, and also when the form list is left. The typed number
// must be stored first, since the box is overwritten further down with the receipt kept for the
// new choice.
void RequestWindow::listsChanged() {
    if (typed_) receiptLeft();   // a receipt typed under the earlier choice stays with it
    request_.xxyear = t(years_->currentText());
    request_.quarter = quarters_->currentIndex() + 1;
    request_.form = t(forms_->currentText());
    ui::guarded([&] {
        request_.receipt = loadReceipt(place_, request_.xxyear, request_.form, request_.quarter);
        receipt_->setText(q(request_.receipt));
    });
}

void RequestWindow::receiptLeft() {
    const std::string typed = t(receipt_->text());
    // This only informs: a number shorter than the 15 characters the box allows is still kept and
    // stored.
    if (trimmed(typed).size() < 15) ui::messagebox(q(kShortReceipt), ui::style::Information);
    request_.receipt = trimmed(typed);
    // An untouched box writes nothing to the table. The number goes under typedFor_: typed while
    // Quarter 1 was chosen, it is stored for Quarter 1 even if the list has since moved to Quarter
    // 2.
    if (typed_) {
        typed_ = false;
        ui::guarded([&] { storeReceipt(place_, typedFor_.xxyear, typedFor_.form, typedFor_.quarter, trimmed(typed)); });
    }
}

bool RequestWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // a message box or a list's own popup taking the keyboard is no leaving
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (watched == receipt_) receiptLeft();
            else if (watched == forms_) listsChanged();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RequestWindow::press(int mode) {
    // A button can be pressed without taking the focus from the receipt box, and then the number
    // has not been stored yet.
    if (typed_) receiptLeft();
    // A copy goes out, so request_ keeps matching the lists whatever is done to it on the way.
    Request r = request_;
    ui::guarded([&] { placeRequest(mode, place_, r, ui::boxes(), keyWait_); });
}

void RequestWindow::closeEvent(QCloseEvent* event) {
    // The company code is empty until load() has set the place, and then there is nothing to take.
    // The window closes even when the taking fails.
    if (!place_.ccode.empty()) ui::guarded([&] { takeRequestFile(place_, ui::boxes()); });
    event->accept();
}

// ---------------------------------------------------------------- downcpc

DownloadWindow::DownloadWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("downcpc");
    setWindowTitle("CPC - Download");
    user_ = readOnlyBox(this, {}, false);
    password_ = readOnlyBox(this, {}, true);
    hint_ = new QLineEdit("Double Click on Request No to Download", this);
    // Read-only, yet able to take the focus, unlike the boxes of readOnlyBox: startDownload parks
    // the focus here.
    hint_->setReadOnly(true);
    list_ = new QTableWidget(0, 6, this);
    list_->setHorizontalHeaderLabels({"Fyear", "Form", "Qrtr", "Type", "Request No", "Request Date"});
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->verticalHeader()->hide();
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->installEventFilter(this);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("User ID", this), 0, 0);
    grid->addWidget(user_, 0, 1);
    grid->addWidget(new QLabel("Password", this), 1, 0);
    grid->addWidget(password_, 1, 1);
    grid->addWidget(hint_, 2, 0, 1, 2);
    grid->addWidget(list_, 3, 0, 1, 2);
    resize(760, 420);
    connect(list_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { startDownload(row); });
}

bool DownloadWindow::load() {
    if (shell::globals().xccode.empty()) {
        ui::messagebox(q(kNoCompanyOpen), ui::style::Exclamation);
        return false;
    }
    place_ = openPlace();
    // Cleared before the list gets the focus below, so that this does not raise the question of an
    // earlier download.
    pending_.clear();
    showSignIn(user_, password_);
    if (!ui::guarded([&] { refresh(); })) return false;
    list_->setFocus();
    QTimer::singleShot(0, this, [] { askForCpcUser(); });
    return true;
}

void DownloadWindow::refresh() {
    rows_ = pendingRequests(place_);
    // The rows must exist before setItem can fill them. Table row r shows rows_[r], and
    // startDownload uses the clicked row as an index into rows_, so sorting the table would pick
    // the wrong request.
    list_->setRowCount(int(rows_.size()));
    for (int r = 0; r < int(rows_.size()); ++r) {
        const RequestRow& x = rows_[size_t(r)];
        int c = 0;
        // Same order as the column headings set in the constructor.
        for (const std::string* v : {&x.finyr, &x.formno, &x.qrtr, &x.requestty, &x.requestno, &x.requestdt})
            list_->setItem(r, c++, new QTableWidgetItem(q(*v)));
    }
    list_->resizeColumnsToContents();
    if (!rows_.empty()) list_->selectRow(0);
}

void DownloadWindow::startDownload(int row) {
    if (row < 0 || row >= int(rows_.size())) return;
    pending_ = trimmed(rows_[size_t(row)].requestno);
    ui::guarded([&] {
        company::portalCall(downloadCall(tracesFolder(company::portalFolder()), pending_), ui::boxes());
    });
    // The focus leaves the list so that coming back to it raises a FocusIn, which leads to the
    // question in askPending.
    hint_->setFocus(Qt::OtherFocusReason);
}

void DownloadWindow::askPending() {
    if (pending_.empty()) return;
    if (ui::messagebox(q(downloadQuestion(pending_)), ui::style::YesNo + ui::style::Question) != ui::answer::Yes) {
        // the list asks again when it is next chosen
        if (isVisible()) hint_->setFocus(Qt::OtherFocusReason);
        return;
    }
    ui::guarded([&] {
        markDownloaded(place_, pending_, clock::today());
        // Reached only when the marking did not throw; after a failure the number stays pending
        // and the question comes again.
        pending_.clear();
        refresh();
    });
}

bool DownloadWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::FocusIn && isUserFocus(event) && !pending_.empty())
        QTimer::singleShot(0, this, [this] { askPending(); });
    return QWidget::eventFilter(watched, event);
}

void DownloadWindow::closeEvent(QCloseEvent* event) {
    // The last chance to confirm a started download. After a No the window closes all the same,
    // and the request is listed again at the next opening.
    askPending();
    event->accept();
}

// ---------------------------------------------------------------- panverify

PanVerifyWindow::PanVerifyWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("panverify");
    setWindowTitle("PAN Verification");
    pan_ = new QLineEdit(this);
    pan_->setMaxLength(10);
    ui::fitToField(pan_, 12);
    verify_ = new QPushButton("Verify", this);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("PAN Number", this), 0, 0);
    grid->addWidget(pan_, 0, 1);
    grid->addWidget(verify_, 1, 0, 1, 2, Qt::AlignCenter);
    connect(verify_, &QPushButton::clicked, this, [this] {
        const std::string pan = t(pan_->text());
        // The window closes only when the program has started; otherwise it stays with the typed
        // PAN for another try.
        bool started = false;
        ui::guarded([&] { started = company::portalCall(panVerifyCall(company::portalFolder(), pan), ui::boxes()); });
        if (started) close();
    });
    connect(pan_, &QLineEdit::returnPressed, verify_, &QPushButton::click);
    pan_->setFocus();
}

// ---------------------------------------------------------------- npcsi, pcsi

CsiWindow::CsiWindow(CsiSite site, QWidget* parent) : QWidget(parent, Qt::Window), site_(site) {
    setObjectName(site == CsiSite::IncomeTax ? "npcsi" : "pcsi");
    setWindowTitle("Enter Period for which CSI File to download");
    from_ = new ui::DateBox(this);
    to_ = new ui::DateBox(this);
    download_ = new QPushButton("Download", this);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("From Date", this), 0, 0);
    grid->addWidget(from_, 0, 1);
    grid->addWidget(new QLabel("To Date", this), 1, 0);
    grid->addWidget(to_, 1, 1);
    grid->addWidget(download_, 2, 0, 1, 3, Qt::AlignCenter);
    grid->setColumnStretch(2, 1);
    fitCaption(this);

    // Answers with the box that needs correcting, or with nullptr when the button may go ahead. A
    // box that yields no date at all is returned without a message from here; blank dates and a
    // reversed period get the text of csiDateFault.
    ui::onFocusCheck(download_, [this]() -> QWidget* {
        const std::optional<dbf::Date> from = from_->date(), to = to_->date();
        if (!from) return from_;
        if (!to) return to_;
        if (auto fault = csiDateFault(*from, *to)) {
            ui::messagebox(q(fault->message), ui::style::Information);
            return fault->box == 0 ? static_cast<QWidget*>(from_) : to_;
        }
        return nullptr;
    });
    ui::connectChecked(download_, [this] {
        bool started = false;
        // Both dates are taken without a test, which relies on the check above having found them
        // present.
        ui::guarded([&] { started = downloadCsi(site_, *from_->date(), *to_->date(), ui::boxes()); });
        if (started) close();
    });
}

bool CsiWindow::load() {
    const shell::Globals& g = shell::globals();
    if (g.xccode.empty()) {
        ui::messagebox(q(kNoCompanyOpen), ui::style::Exclamation);
        return false;
    }
    // Only the income-tax site's call carries this password, so the other site is not asked for
    // it. The message waits until the window is up, and load succeeds either way.
    if (site_ == CsiSite::IncomeTax && g.xitpassword.empty())
        QTimer::singleShot(0, this, [] {
            ui::messagebox(q(std::string(kNoItPassword) + kWhereItPassword), ui::style::Information);
            shell::runOpener("ncomp_signin");
        });
    // The proposed period runs from the date the shell gives as fydate up to today.
    from_->setDate(shell::fydate());
    to_->setDate(clock::today());
    from_->setFocus();
    return true;
}

// ---------------------------------------------------------------- wait window

namespace {

class WaitBox : public QDialog {
public:
    explicit WaitBox(const QString& text) : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint) {
        setObjectName("waitwindow");
        auto* l = new QVBoxLayout(this);
        auto* label = new QLabel(text, this);
        label->setAlignment(Qt::AlignCenter);
        label->setMargin(18);
        l->addWidget(label);
        setStyleSheet("QDialog { border: 1px solid palette(dark); }");
    }

protected:
    // Replaces the dialog's own key handling, so Escape ends the box as accepted like any other
    // key.
    void keyPressEvent(QKeyEvent*) override { accept(); }
    void mousePressEvent(QMouseEvent*) override { accept(); }
};

}  // namespace

void waitWindow(const QString& text, int ms) {
    WaitBox box(text);
    box.adjustSize();
    ui::centreOnScreen(&box);
    // The timer is bound to the box: if a key ends the wait sooner, the box is destroyed on return
    // and the timer no longer fires.
    if (ms > 0) QTimer::singleShot(ms, &box, &QDialog::accept);
    box.exec();
}

// ---------------------------------------------------------------- openers

namespace {

// Each slot holds one window at a time: while it is open, a further call only brings it to the
// front and ignores the arguments. Closing deletes the window, which empties the slot, so the next
// call builds a new one and loads it afresh.
template <class W, class... A>
void openWindow(QPointer<W>& slot, A... a) {
    if (!slot) {
        auto* w = new W(a...);
        w->setAttribute(Qt::WA_DeleteOnClose);
        if (!w->load()) {
            // Deleted directly, because the window is not closed here and the delete-on-close
            // setting would not free it. The slot is still empty.
            delete w;
            return;
        }
        slot = w;
        ui::centreInWorkArea(slot);
    }
    ui::bringToFront(slot);
}

void runUtility(const char* opener) {
    const Utility& u = utility(opener);
    // Shown for three seconds, or until a key or click, before the download begins.
    waitWindow(q(u.waitText), 3000);
    const std::string site = loadPortalSettings(company::portalFolder()).downloadSite;
    // the program waits for the whole answer; the cursor says so until the message
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool busy = true;
    // The cursor must be restored exactly once, and busy sees to that. The first message ends the
    // busy state; later messages and the call after the download find it ended. That last call
    // serves the case where the download throws before any message.
    auto endBusy = [&] {
        if (busy) QApplication::restoreOverrideCursor();
        busy = false;
    };
    ui::guarded([&] {
        downloadUtility(u, site, shell::downloadFolder(), [&](const std::string& text, int flags) {
            endBusy();
            return ui::messagebox(q(text), flags);
        });
    });
    endBusy();
}

}  // namespace

void registerPortalOpeners() {
    shell::registerOpener("requestcpc", [] {
        static QPointer<RequestWindow> w;
        openWindow(w);
    });
    shell::registerOpener("downcpc", [] {
        static QPointer<DownloadWindow> w;
        openWindow(w);
    });
    shell::registerOpener("panverify", [] {
        static QPointer<PanVerifyWindow> w;
        openWindow(w);
    });
    // This opener and the next have a slot each, so the windows of the two sites can be open side
    // by side.
    shell::registerOpener("npcsi", [] {
        static QPointer<CsiWindow> w;
        openWindow(w, CsiSite::IncomeTax);
    });
    shell::registerOpener("pcsi", [] {
        static QPointer<CsiWindow> w;
        openWindow(w, CsiSite::Nsdl);
    });
    // The name is captured as a pointer to a string literal, which lives as long as the program,
    // so the registered function can keep it.
    for (const char* name : {"rpu", "pdfconv", "just"}) shell::registerOpener(name, [name] { runUtility(name); });
    shell::registerOpener("ch281", [] { openCh281(); });
}

}  // namespace tav::portal
