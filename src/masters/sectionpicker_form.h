#pragma once
// The window of the section picker for masters.
#include <QWidget>

#include <vector>

#include "masters/shippedlists.h"

class QTableView;

namespace tav::ui {
class TableModel;
}

namespace tav::masters {

class SectionPickerWindow : public QWidget {
    Q_OBJECT
public:
    explicit SectionPickerWindow(QWidget* parent = nullptr);

    QTableView* grid() const { return grid_; }
    bool picked() const { return picked_; }
    // Picks a row of the grid (a click or Enter on either of its cells).
    void pick(int row);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableView* grid_ = nullptr;
    ui::TableModel* model_ = nullptr;
    std::vector<SectionEntry> rows_;
    bool picked_ = false;
    bool opened_ = false;   // the master was opened
};

}  // namespace tav::masters
