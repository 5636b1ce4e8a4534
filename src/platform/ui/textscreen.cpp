#include "platform/ui/textscreen.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

namespace tav::ui {
namespace {

bool inside(int row, int col) { return row >= 0 && row < kScreenRows && col >= 0 && col < kScreenCols; }

// corners top-left, top-right, bottom-left, bottom-right, then horizontal, vertical
constexpr char16_t kDouble[] = u"\u2554\u2557\u255A\u255D\u2550\u2551";
constexpr char16_t kSingle[] = u"\u250C\u2510\u2514\u2518\u2500\u2502";

}  // namespace

void ScreenCells::put(int row, int col, const QString& text) {
    for (int i = 0; i < text.size(); ++i)
        if (inside(row, col + i)) cells_[size_t(row)][size_t(col + i)] = {text[i], true};
}

void ScreenCells::clear(int top, int left, int bottom, int right) {
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c)
            if (inside(r, c)) cells_[size_t(r)][size_t(c)] = {QLatin1Char(' '), true};
}

void ScreenCells::frame(int top, int left, int bottom, int right, const char16_t* g) {
    clear(top, left, bottom, right);
    const QString h(1, QChar(g[4])), v(1, QChar(g[5]));
    for (int c = left + 1; c < right; ++c) {
        put(top, c, h);
        put(bottom, c, h);
    }
    for (int r = top + 1; r < bottom; ++r) {
        put(r, left, v);
        put(r, right, v);
    }
    put(top, left, QString(1, QChar(g[0])));
    put(top, right, QString(1, QChar(g[1])));
    put(bottom, left, QString(1, QChar(g[2])));
    put(bottom, right, QString(1, QChar(g[3])));
}

void ScreenCells::doubleFrame(int top, int left, int bottom, int right) { frame(top, left, bottom, right, kDouble); }
void ScreenCells::singleFrame(int top, int left, int bottom, int right) { frame(top, left, bottom, right, kSingle); }

SavedCells ScreenCells::save(int top, int left, int bottom, int right) const {
    SavedCells s;
    s.top = std::max(top, 0);
    s.left = std::max(left, 0);
    s.bottom = std::min(bottom, kScreenRows - 1);
    s.right = std::min(right, kScreenCols - 1);
    for (int r = s.top; r <= s.bottom; ++r)
        for (int c = s.left; c <= s.right; ++c) s.cells.push_back(cells_[size_t(r)][size_t(c)]);
    return s;
}

void ScreenCells::restore(const SavedCells& s) {
    size_t i = 0;
    for (int r = s.top; r <= s.bottom; ++r)
        for (int c = s.left; c <= s.right; ++c) cells_[size_t(r)][size_t(c)] = s.cells[i++];
}

QString ScreenCells::row(int r) const { return text(r, 0, kScreenCols); }

QString ScreenCells::text(int r, int col, int width) const {
    QString out;
    for (int c = col; c < col + width; ++c)
        out += inside(r, c) ? cells_[size_t(r)][size_t(c)].ch : QLatin1Char(' ');
    return out;
}

bool ScreenCells::anyDrawn() const {
    for (const auto& row : cells_)
        for (const auto& cell : row)
            if (cell.drawn) return true;
    return false;
}

TextScreen::TextScreen(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
}

void TextScreen::setBackground(const QPixmap& picture) {
    background_ = picture;
    update();
}

void TextScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!background_.isNull()) p.drawPixmap(rect(), background_);
    if (!cells_.anyDrawn()) return;

    const qreal cellW = qreal(width()) / kScreenCols, cellH = qreal(height()) / kScreenRows;
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(std::max(6, int(std::min(cellH * 0.8, cellW * 1.6))));
    p.setFont(font);
    const QColor paper(0, 0, 128), ink(255, 255, 255);
    for (int r = 0; r < kScreenRows; ++r)
        for (int c = 0; c < kScreenCols; ++c) {
            const ScreenCell& cell = cells_.at(r, c);
            if (!cell.drawn) continue;
            const QRectF box(c * cellW, r * cellH, cellW + 0.5, cellH + 0.5);
            p.fillRect(box, paper);
            p.setPen(ink);
            p.drawText(box, Qt::AlignCenter, QString(cell.ch));
        }
}

void TextScreen::keyPressEvent(QKeyEvent* event) {
    emit keyPressed(event->key(), event->text());
    event->accept();
}

}  // namespace tav::ui
