#include "platform/ui/boxes.h"

#include <QEvent>
#include <QFocusEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

#include "platform/ui/messagebox.h"

namespace tav::ui {

namespace {

const char kDateFilterName[] = "tav_date_check";

// Checks a date box when the focus leaves it for another box of the same window
// (not when the window loses the focus to a message box or another window).
class DateCheck : public QObject {
public:
    explicit DateCheck(QLineEdit* box) : QObject(box), box_(box) {
        setObjectName(kDateFilterName);
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* ev) override {
        if (watched == box_ && ev->type() == QEvent::MouseButtonRelease) {
            // a click past what is typed puts the cursor where typing goes on, so that
            // "15061985" typed after a click into an empty box gives 15/06/1985
            const int next = firstEmptySlot();
            if (next >= 0 && box_->cursorPosition() > next && !box_->hasSelectedText()) box_->setCursorPosition(next);
            return false;
        }
        if (watched != box_ || ev->type() != QEvent::FocusOut || showing_) return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(ev)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
        if (box_->isReadOnly() || !box_->isVisible() || isDateOrBlank(box_->text())) return false;
        showing_ = true;
        messagebox(QStringLiteral("Please enter a valid date (DD/MM/YYYY)."), style::Exclamation);
        showing_ = false;
        // at once, so that the box the focus was going to never takes it (and runs no check)
        box_->setFocus(Qt::OtherFocusReason);
        box_->selectAll();
        return false;
    }

private:
    // The first position of the mask not typed yet; -1 when every one is.
    int firstEmptySlot() const {
        const QString shown = box_->displayText();
        for (int i = 0; i < shown.size(); ++i)
            if (shown[i] == QLatin1Char(' ')) return i;
        return -1;
    }

    QLineEdit* box_;
    bool showing_ = false;
};

}  // namespace

bool isDateOrBlank(const QString& text) { return dbf::Date::fromDmy(text.toStdString()).has_value(); }

std::optional<dbf::Date> boxDate(const QLineEdit* box) { return dbf::Date::fromDmy(box->text().toStdString()); }

void makeDateBox(QLineEdit* box) {
    box->setInputMask(QStringLiteral("99/99/9999"));
    box->setMinimumWidth(widthForChars(box, 11));
    if (!box->findChild<QObject*>(kDateFilterName, Qt::FindDirectChildrenOnly)) new DateCheck(box);
}

DateBox::DateBox(QWidget* parent) : QLineEdit(parent) {
    makeDateBox(this);
    setFixedWidth(minimumWidth());
}

void DateBox::setDate(const dbf::Date& d) {
    if (d.isEmpty()) clear();
    else setText(QString::fromStdString(d.dmy()));
}

bool DateBox::isBlank() const {
    QString t = text();
    t.remove(QLatin1Char('/'));
    return t.trimmed().isEmpty();
}

void makeAmountBox(QLineEdit* box, int width, int decimals) {
    const int whole = std::max(1, decimals > 0 ? width - decimals - 1 : width);
    const QString pattern = decimals > 0 ? QStringLiteral("[0-9]{0,%1}(\\.[0-9]{0,%2})?").arg(whole).arg(decimals)
                                         : QStringLiteral("[0-9]{0,%1}").arg(whole);
    if (const QValidator* old = box->validator(); old && old->parent() == box) const_cast<QValidator*>(old)->deleteLater();
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), box));
    box->setMaxLength(width);
    box->setAlignment(Qt::AlignRight);
    fitToField(box, width);
}

int widthForChars(const QWidget* box, int chars) {
    // stored names and codes are mostly capitals: their mean width, rounded up
    static const QString capitals = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const int text = (box->fontMetrics().horizontalAdvance(capitals) * chars + 25) / 26;
    QStyleOptionFrame option;
    option.initFrom(box);
    const QSize size = box->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(text, 1), box);
    return size.width() + 4;
}

void fitToField(QLineEdit* box, int chars) {
    if (chars <= 0) chars = box->maxLength() < 32767 ? box->maxLength() : 0;
    if (chars <= 0) return;
    box->setMinimumWidth(std::max(box->minimumWidth(), widthForChars(box, chars)));
}

}  // namespace tav::ui
