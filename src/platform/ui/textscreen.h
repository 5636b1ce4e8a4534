#pragma once
// The character screen behind the forms of the main window: 25 rows of 80 cells.
// Windows drawn there (message windows, wait boxes) write cells, save the cells they
// cover and put them back when they close. ScreenCells is the plain grid (tests read
// it); TextScreen is the widget that paints it over the window's background picture.
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <array>
#include <vector>

namespace tav::ui {

constexpr int kScreenRows = 25;   // rows 0..24
constexpr int kScreenCols = 80;   // columns 0..79

struct ScreenCell {
    QChar ch = QLatin1Char(' ');
    bool drawn = false;   // written by a window; blank undrawn cells show the background
    bool operator==(const ScreenCell&) const = default;
};

// A rectangle of cells saved before a window is drawn over it.
struct SavedCells {
    int top = 0, left = 0, bottom = -1, right = -1;
    std::vector<ScreenCell> cells;
};

class ScreenCells {
public:
    const ScreenCell& at(int row, int col) const { return cells_[size_t(row)][size_t(col)]; }
    // Writes text from (row, col); what falls outside the screen is dropped.
    void put(int row, int col, const QString& text);
    // Blank drawn cells from (top, left) to (bottom, right), both included.
    void clear(int top, int left, int bottom, int right);
    // A frame of double lines on the rectangle's edge, its inside cleared.
    void doubleFrame(int top, int left, int bottom, int right);
    // The same with single lines.
    void singleFrame(int top, int left, int bottom, int right);

    SavedCells save(int top, int left, int bottom, int right) const;
    void restore(const SavedCells& saved);

    // The characters of one row as shown (80 characters).
    QString row(int r) const;
    // Part of a row: `width` characters from `col`.
    QString text(int r, int col, int width) const;
    bool anyDrawn() const;

private:
    void frame(int top, int left, int bottom, int right, const char16_t* glyphs);
    std::array<std::array<ScreenCell, kScreenCols>, kScreenRows> cells_{};
};

// The widget: the background picture scaled to the widget, and the drawn cells on
// top of it in a fixed-width font sized so that 80 columns fill the width.
class TextScreen : public QWidget {
    Q_OBJECT
public:
    explicit TextScreen(QWidget* parent = nullptr);

    ScreenCells& cells() { return cells_; }
    const ScreenCells& cells() const { return cells_; }
    void setBackground(const QPixmap& picture);
    const QPixmap& background() const { return background_; }

signals:
    // Every key pressed while the screen has the keyboard focus.
    void keyPressed(int key, const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ScreenCells cells_;
    QPixmap background_;
};

}  // namespace tav::ui
