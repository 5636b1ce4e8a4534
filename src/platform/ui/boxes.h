#pragma once
// Entry boxes for dates and amounts, and box widths that fit a field.
#include <QLineEdit>

#include <optional>

#include "platform/dbf/value.h"

namespace tav::ui {

// Makes `box` a day/month/year box: the mask 99/99/9999, a width for it, and a
// check when the focus leaves it for another box of the window: a date that does
// not exist (31/02/2026) gives "Please enter a valid date (DD/MM/YYYY)." and the
// focus back in the box. An empty box is allowed.
void makeDateBox(QLineEdit* box);
// The date in a date box; the empty date when nothing is typed; nothing when the
// text is no date.
std::optional<dbf::Date> boxDate(const QLineEdit* box);
// Whether a date box's text is a date or blank.
bool isDateOrBlank(const QString& text);

// A date box as a class, for windows that keep their boxes typed.
class DateBox : public QLineEdit {
    Q_OBJECT
public:
    explicit DateBox(QWidget* parent = nullptr);
    std::optional<dbf::Date> date() const { return boxDate(this); }
    void setDate(const dbf::Date& d);
    bool isBlank() const;
};

// Makes `box` an amount box of a numeric field `width` characters wide with
// `decimals` decimal places: only digits (and one decimal point with at most
// `decimals` digits after it, where the field has decimals) can be typed, no more
// whole digits than the field holds, right-aligned.
void makeAmountBox(QLineEdit* box, int width, int decimals = 0);

// The width in pixels that shows `chars` capitals of mean width in the box's font.
int widthForChars(const QWidget* box, int chars);
// Makes a box at least as wide as `chars` characters of its text (its length limit
// when `chars` is 0).
void fitToField(QLineEdit* box, int chars = 0);

}  // namespace tav::ui
