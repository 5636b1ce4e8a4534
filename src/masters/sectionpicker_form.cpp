#include "masters/sectionpicker_form.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>
#include <QVBoxLayout>

#include <exception>

#include "masters/sectionpicker.h"
#include "platform/paths/paths.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/tablemodel.h"
#include "platform/ui/windows.h"
#include "shell/globals.h"
#include "shell/openers.h"

namespace tav::masters {

namespace {

std::string appFolder() {
    const shell::Globals& g = shell::globals();
    return g.xwdir.empty() ? paths::appDir() : g.xwdir;
}

}  // namespace

SectionPickerWindow::SectionPickerWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName("secselcm");
    setWindowTitle("Select Section for Master entry");

    grid_ = new QTableView(this);
    model_ = new ui::TableModel(paths::join({appFolder(), "section"}),
                                {{"section", "Section"}, {"desc", "Description"}}, {}, {}, this);
    try {
        model_->refresh();
        rows_ = sectionList(appFolder());
    } catch (const std::exception& e) {
        ui::messagebox(QString::fromUtf8(e.what()), ui::style::Stop);
    }
    grid_->setModel(model_);
    grid_->verticalHeader()->hide();   // no record marker
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->horizontalHeader()->setStretchLastSection(true);
    ui::widenToContents(grid_);
    grid_->installEventFilter(this);
    connect(grid_, &QTableView::clicked, this, [this](const QModelIndex& index) { pick(index.row()); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    resize(560, 420);
    grid_->setFocus();
}

void SectionPickerWindow::pick(int row) {
    if (row < 0 || row >= int(rows_.size())) return;
    pickSection(rows_[size_t(row)]);
    picked_ = true;
    close();
}

bool SectionPickerWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            pick(grid_->currentIndex().row());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SectionPickerWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    if (picked_ && !opened_) {
        opened_ = true;
        shell::runOpener(masterFor(shell::globals().xsec));
    }
}

}  // namespace tav::masters
