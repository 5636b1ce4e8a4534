/*
 * Builds two small top-level windows, one showing a text and one listing a table's rows, and shows
 * them through showWindow, which centres the window and then brings it to the front. Both are
 * created without a parent and delete themselves on closing, so callers get no pointer back and
 * have nothing to free. Escape closes either one.
 */
#include "company/menuprocs_form.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>

#include <utility>
#include <vector>

#include "platform/dbf/table.h"
#include "platform/ui/tablemodel.h"
#include "platform/ui/windows.h"

namespace tav::company {

namespace {

using dbf::Table;

// A text file's contents in a window of its own; Esc removes it.
class TextFileWindow : public QWidget {
public:
    TextFileWindow(const QString& name, const QString& title, const QString& text, bool readOnly)
        : QWidget(nullptr, Qt::Window) {
        setObjectName(name);
        setWindowTitle(title);
        setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(this);
        edit_ = new QPlainTextEdit(this);
        edit_->setReadOnly(readOnly);
        edit_->setPlainText(text);
        // When no font called Monospace is installed, the TypeWriter hint steers Qt to another
        // fixed-pitch font, so text laid out in columns stays aligned.
        QFont fixed(QStringLiteral("Monospace"));
        fixed.setStyleHint(QFont::TypeWriter);
        edit_->setFont(fixed);
        layout->addWidget(edit_);
        resize(720, 480);
    }
    QPlainTextEdit* edit() const { return edit_; }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape) close();
        else QWidget::keyPressEvent(e);
    }
    // Qt sends ShortcutOverride to the focused widget before the key press itself, and it climbs
    // to this window when the text box leaves it unaccepted. Returning true ends the handling
    // here; other events go on to QWidget.
    bool event(QEvent* e) override {
        // Esc inside the text box leaves the viewer too
        if (e->type() == QEvent::ShortcutOverride) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_Escape) {
                close();
                return true;
            }
        }
        return QWidget::event(e);
    }

private:
    QPlainTextEdit* edit_ = nullptr;
};



// The browse window of a table; `onClose` runs when the user closes it.
class BrowseWindow : public QWidget {
public:
    BrowseWindow(const std::string& path, std::function<void()> onClose)
        : QWidget(nullptr, Qt::Window), onClose_(std::move(onClose)) {
        setObjectName(QStringLiteral("otass"));
        setWindowTitle(QStringLiteral("Otass"));
        setAttribute(Qt::WA_DeleteOnClose);
        std::vector<ui::TableModel::Column> columns;
        for (const dbf::FieldDef& f : Table::open(path).fields())
            columns.push_back({f.name, QString::fromStdString(f.name)});
        model_ = new ui::TableModel(path, columns, {}, {}, this);
        model_->refresh();
        auto* view = new QTableView(this);
        view->setModel(model_);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(view);
        resize(900, 480);
    }

protected:
    void closeEvent(QCloseEvent* e) override {
        e->accept();
        // std::exchange empties onClose_ before the callback runs, so a further close event, even
        // one raised from inside the callback, finds nothing to run. An empty function given by
        // the caller is skipped too.
        if (auto run = std::exchange(onClose_, {})) run();
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape) close();
        else QWidget::keyPressEvent(e);
    }

private:
    ui::TableModel* model_ = nullptr;
    std::function<void()> onClose_;
};

void showWindow(QWidget* w) {
    ui::centreInWorkArea(w);
    ui::bringToFront(w);
}

}  // namespace

void openTextWindow(const QString& name, const QString& title, const QString& text, bool readOnly) {
    showWindow(new TextFileWindow(name, title, text, readOnly));
}

// The table is opened in the window's constructor, so one that cannot be read throws before
// showWindow is reached.
void openBrowseWindow(const std::string& tablePath, std::function<void()> onClose) {
    showWindow(new BrowseWindow(tablePath, std::move(onClose)));
}

}  // namespace tav::company
