/*
 * Shows one list with a Proceed button and hands the chosen position to the callback given at
 * construction. The callback does the work, may report through progress, and decides by its result
 * whether the window closes.
 */
#include "ledger/importlauncher_form.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/windows.h"

namespace tav::ledger {

ImportLauncher::ImportLauncher(const QString& caption, const QString& label, const QStringList& items,
                               int preselected, std::function<bool(ImportLauncher&, int)> onProceed, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      onProceed_(std::move(onProceed)) {
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(label));
    list_ = new QComboBox;
    list_->addItems(items);
    // A preselected position of 0 becomes index -1, no selection, and proceed then only moves the
    // focus to the list.
    list_->setCurrentIndex(preselected - 1);
    row->addWidget(list_);
    layout->addLayout(row);
    proceed_ = new QPushButton("Proceed");
    layout->addWidget(proceed_);
    connect(proceed_, &QPushButton::clicked, this, [this] { proceed(); });
    // wide enough for the caption beside the title bar's buttons
    setMinimumWidth(fontMetrics().horizontalAdvance(caption) + 160);
    ui::centreInWorkArea(this);
}

void ImportLauncher::proceed() {
    const int position = list_->currentIndex() + 1;
    if (position < 1) {
        list_->setFocus();
        return;
    }
    if (onProceed_ && onProceed_(*this, position)) close();
}

void ImportLauncher::progress(const QString& text) {
    setWindowTitle(text);
    // The work runs inside the click handler, so without this the new caption might not be drawn
    // until the work ended.
    QCoreApplication::processEvents();
}

}  // namespace tav::ledger
