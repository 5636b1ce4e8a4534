#include "platform/ui/progresswindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "platform/ui/windows.h"

namespace tav::ui {

namespace {
constexpr qint64 kRepaintMs = 50;
}

QString howFarText(int done, int total) {
    if (total <= 0) return {};
    return QString::number(done) + " of " + QString::number(total);
}

ProgressWindow::ProgressWindow(const QString& title, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("progress"));
    setWindowTitle(title);
    what_ = new QLabel(this);
    what_->setMinimumWidth(460);
    what_->setTextFormat(Qt::PlainText);
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 0);
    bar_->setTextVisible(false);
    count_ = new QLabel(this);
    count_->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(what_);
    layout->addWidget(bar_);
    layout->addWidget(count_);
    centreInWorkArea(this);
    show();
    paintSoon(true);
}

void ProgressWindow::step(const QString& what, int done, int total) {
    what_->setText(what);
    if (total > 0) {
        bar_->setRange(0, total);
        bar_->setValue(std::min(done, total));
    } else {
        bar_->setRange(0, 0);
    }
    count_->setText(howFarText(done, total));
    paintSoon(done == total);
}

void ProgressWindow::finish() {
    finished_ = true;
    close();
}

QString ProgressWindow::what() const { return what_->text(); }
QString ProgressWindow::howFar() const { return count_->text(); }
int ProgressWindow::value() const { return bar_->value(); }
int ProgressWindow::maximum() const { return bar_->maximum(); }

void ProgressWindow::closeEvent(QCloseEvent* event) {
    // only the end of the work closes it
    if (finished_) event->accept();
    else event->ignore();
}

void ProgressWindow::paintSoon(bool now) {
    if (!now && clock_.isValid() && clock_.elapsed() < kRepaintMs) return;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    clock_.start();
}

}  // namespace tav::ui
