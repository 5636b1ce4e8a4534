/*
 * Shows which files of a chosen return and quarter exist, and opens them. A choice in either list
 * runs refresh(), which enables a button for each file found and names the absent ones. A click
 * runs open(), which works out the paths again, then shows the statement in an editor window or
 * hands a report to the launcher. The editor turns the stored bytes into plain lines and save()
 * reverses that.
 */
#include "statements/viewer_form.h"

#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <filesystem>

#include "company/tablekit.h"
#include "platform/clock/clock.h"
#include "platform/launch/launch.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/text.h"
#include "platform/ui/windows.h"
#include "shell/globals.h"
#include "shell/openers.h"
#include "statements/parameters.h"
#include "statements/viewer.h"

namespace tav::statements {

namespace {

namespace kit = company::kit;

// The values index the button array in refresh(), so their order must match it.
enum Which { Input, Error, Report };

const std::string& pathOf(const ViewerFiles& f, int which) {
    return which == Input ? f.input : which == Error ? f.error : f.report;
}

QString fileName(const std::string& path) {
    return QFile::decodeName(std::filesystem::path(path).filename().string().c_str());
}

}  // namespace

ResultViewer::ResultViewer(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint) {
    setObjectName("repw");
    setWindowTitle("After Validation Tools");
    combo1_ = new QComboBox(this);
    combo1_->setObjectName("combo1");
    // Items go in table order, because the list's current index is used directly as an index into
    // kViewerReturns.
    for (const ViewerReturn& r : kViewerReturns) combo1_->addItem(r.label);
    vperiod_ = new QComboBox(this);
    vperiod_->setObjectName("vperiod");
    for (const char* p : kPeriods) vperiod_->addItem(p);
    auto* group = new QGroupBox(this);
    group->setObjectName("repw");
    auto button = [group](const char* name, const char* caption) {
        auto* b = new QPushButton(caption, group);
        b->setObjectName(name);
        return b;
    };
    input_ = button("input", "Open - Input File");
    rerr_ = button("rerr", "Open - Error File");
    rrep_ = button("rrep", "Open - Report File");
    auto* buttons = new QVBoxLayout(group);
    for (QPushButton* b : {input_, rerr_, rrep_}) buttons->addWidget(b);
    missing_ = new QLabel(this);
    missing_->setObjectName("missing");
    missing_->setWordWrap(true);

    auto* form = new QFormLayout;
    form->addRow("Return", combo1_);
    form->addRow("Period Ended", vperiod_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(group);
    layout->addWidget(missing_);

    // Quarters count from 1 and list rows from 0, so quarter 3 selects row 2; quarter() adds the 1
    // back.
    vperiod_->setCurrentIndex(defaultQuarter(clock::today(), kit::trim(shell::globals().xyear)) - 1);
    // activated fires only on the user's own choice, not on setCurrentIndex, so the constructor
    // has to call refresh() itself once the lists are set.
    connect(combo1_, qOverload<int>(&QComboBox::activated), this, [this](int) { refresh(); });
    connect(vperiod_, qOverload<int>(&QComboBox::activated), this, [this](int) { refresh(); });
    connect(input_, &QPushButton::clicked, this, [this] { open(Input); });
    connect(rerr_, &QPushButton::clicked, this, [this] { open(Error); });
    connect(rrep_, &QPushButton::clicked, this, [this] { open(Report); });
    refresh();
}

int ResultViewer::vret() const { return kViewerReturns[combo1_->currentIndex()].form; }
int ResultViewer::quarter() const { return vperiod_->currentIndex() + 1; }

void ResultViewer::refresh() {
    const ViewerReturn& r = kViewerReturns[combo1_->currentIndex()];
    ViewerFiles files;
    // The TAN is read from the company table on each call. When guarded returns false, the buttons
    // and the missing text stay as they were.
    if (!ui::guarded([&] { files = viewerFiles(r.form, r.consolidated, quarter(), openCompanyTan()); })) return;
    QStringList absent;
    // Same order as Which: input, error, report.
    QPushButton* buttons[] = {input_, rerr_, rrep_};
    for (int which : {Input, Error, Report}) {
        const bool there = existingFile(pathOf(files, which)).has_value();
        buttons[which]->setEnabled(there);
        if (!there) absent << fileName(pathOf(files, which));
    }
    missing_->setText(absent.isEmpty() ? QString() : "Not found: " + absent.join(", "));
}

void ResultViewer::open(int which) {
    const ViewerReturn& r = kViewerReturns[combo1_->currentIndex()];
    ViewerFiles files;
    // Worked out afresh rather than kept from refresh(), since files can come or go while the
    // window is open.
    if (!ui::guarded([&] { files = viewerFiles(r.form, r.consolidated, quarter(), openCompanyTan()); })) return;
    const std::optional<std::string> path = existingFile(pathOf(files, which));
    if (!path) {
        // gone since the buttons were last set
        refresh();
        return;
    }
    if (which == Input) {
        // The editor gets the path as found on disk, so saving goes back to that same file even if
        // its letter case differs from the built name. It has no parent, so it outlives this
        // window and must delete itself on close.
        auto* editor = new StatementEditor(*path);
        editor->setAttribute(Qt::WA_DeleteOnClose);
        ui::centreInWorkArea(editor);
        ui::bringToFront(editor);
    } else if (!launch::launcher().openDocument(std::filesystem::absolute(*path).string())) {
        ui::messagebox("The web browser could not open " + QFile::decodeName(path->c_str()) + ".",
                       ui::style::Ok + ui::style::Exclamation);
    }
}

StatementEditor::StatementEditor(std::string path, QWidget* parent)
    : QWidget(parent, Qt::Window), path_(std::move(path)) {
    setObjectName("statementeditor");
    setWindowTitle(QFile::decodeName(path_.c_str()));
    edit_ = new QPlainTextEdit(this);
    edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont fixed(QStringLiteral("Monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    edit_->setFont(fixed);
    QString text = ui::fromCp1252(readStatementText(path_));
    // The editor works with bare LF. One final line end is dropped so that no empty last line
    // shows: "a^\r\nb^\r\n" becomes "a^\nb^", and save() restores the original bytes. Only one is
    // dropped, so further blank lines at the end survive.
    text.replace("\r\n", "\n");
    if (text.endsWith('\n')) text.chop(1);
    edit_->setPlainText(text);
    auto* saveButton = new QPushButton("Save", this);
    saveButton->setObjectName("save");
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    auto* shortcut = new QShortcut(QKeySequence::Save, this);
    connect(shortcut, &QShortcut::activated, this, [this] { save(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edit_);
    layout->addWidget(saveButton);
    resize(900, 520);
}

bool StatementEditor::save() {
    QString text = edit_->toPlainText();
    text.replace("\n", "\r\n");
    // Ends the last line too, as the statement format requires; a file that had no final line end
    // gains one. Empty text stays empty instead of becoming a single blank line.
    if (!text.isEmpty()) text += "\r\n";
    // On failure the window keeps the edited text, so the user can try again.
    if (writeStatementText(path_, ui::toCp1252(text))) return true;
    ui::messagebox("The statement could not be saved in " + QFile::decodeName(path_.c_str()) + ".",
                   ui::style::Ok + ui::style::Exclamation);
    return false;
}

void registerViewerOpeners() {
    // Each call makes a new window without a parent, which frees itself when closed.
    shell::registerOpener("repw", [] {
        auto* w = new ResultViewer;
        w->setAttribute(Qt::WA_DeleteOnClose);
        ui::centreInWorkArea(w);
        ui::bringToFront(w);
    });
}

}  // namespace tav::statements
