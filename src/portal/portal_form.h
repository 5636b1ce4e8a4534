#pragma once
// The portal windows: "requestcpc", "downcpc", "panverify", "npcsi" and "pcsi", the
// wait window of the utility downloads. Thin: they read their boxes, call the logic
// of request.h and portal.h and move the focus.
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <string>

#include "portal/portal.h"
#include "portal/request.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tav::ui {
class DateBox;
}

namespace tav::portal {

// "CPC - Request for Form 16A, Conso, Justification"
class RequestWindow : public QWidget {
    Q_OBJECT
public:
    explicit RequestWindow(QWidget* parent = nullptr);
    // Reads request.txt and shows the sign-in; false (after a message) when no
    // company is open.
    bool load();

    QComboBox* yearList() const { return years_; }
    QComboBox* quarterList() const { return quarters_; }
    QComboBox* formList() const { return forms_; }
    QLineEdit* receiptBox() const { return receipt_; }
    QLineEdit* userBox() const { return user_; }
    QLineEdit* passwordBox() const { return password_; }
    QPushButton* button(int mode) const;
    const Request& request() const { return request_; }
    // The key press the Form 16A button of Form 24Q waits for (tests put their own).
    void setKeyWait(std::function<void()> wait) { keyWait_ = std::move(wait); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void listsChanged();
    void receiptLeft();
    void press(int mode);
    void watchCompanyForm();

    QComboBox* years_ = nullptr;
    QComboBox* quarters_ = nullptr;
    QComboBox* forms_ = nullptr;
    QLineEdit* receipt_ = nullptr;
    QLineEdit* user_ = nullptr;
    QLineEdit* password_ = nullptr;
    QPushButton* conso_ = nullptr;
    QPushButton* form16a_ = nullptr;
    QPushButton* justi_ = nullptr;
    Request request_;
    Place place_;
    // the form and quarter a receipt is being typed under
    bool typed_ = false;
    Request typedFor_;
    std::function<void()> keyWait_;
};

// "CPC - Download"
class DownloadWindow : public QWidget {
    Q_OBJECT
public:
    explicit DownloadWindow(QWidget* parent = nullptr);
    bool load();
    QTableWidget* list() const { return list_; }
    QLineEdit* hintBox() const { return hint_; }
    const std::string& pending() const { return pending_; }
    // The double-click of a row.
    void startDownload(int row);
    // The question about the pending request (the list's focus, closing).
    void askPending();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void refresh();
    QTableWidget* list_ = nullptr;
    QLineEdit* hint_ = nullptr;
    QLineEdit* user_ = nullptr;
    QLineEdit* password_ = nullptr;
    Place place_;
    std::string pending_;
    std::vector<RequestRow> rows_;
};

// "PAN Verification"
class PanVerifyWindow : public QWidget {
    Q_OBJECT
public:
    explicit PanVerifyWindow(QWidget* parent = nullptr);
    bool load() { return true; }
    QLineEdit* panBox() const { return pan_; }
    QPushButton* verifyButton() const { return verify_; }

private:
    QLineEdit* pan_ = nullptr;
    QPushButton* verify_ = nullptr;
};

// "Enter Period for which CSI File to download" of either site.
class CsiWindow : public QWidget {
    Q_OBJECT
public:
    explicit CsiWindow(CsiSite site, QWidget* parent = nullptr);
    bool load();
    ui::DateBox* fromBox() const { return from_; }
    ui::DateBox* toBox() const { return to_; }
    QPushButton* downloadButton() const { return download_; }

private:
    CsiSite site_;
    ui::DateBox* from_ = nullptr;
    ui::DateBox* to_ = nullptr;
    QPushButton* download_ = nullptr;
};

// A small window with one line of text that closes after `ms` (none: never) or at
// the first key press or mouse click; runs until then.
void waitWindow(const QString& text, int ms);

// Registers requestcpc, downcpc, panverify, npcsi, pcsi, rpu, pdfconv, just and ch281.
void registerPortalOpeners();

}  // namespace tav::portal
