#include "platform/ui/focuscheck.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

namespace tav::ui {

namespace {

const char kFilterName[] = "tav_focus_check";

class FocusCheckFilter : public QObject {
public:
    FocusCheckFilter(QWidget* button, FocusCheck check)
        : QObject(button), button_(button), check_(std::move(check)) {
        setObjectName(kFilterName);
        button->installEventFilter(this);
    }

    void setCheck(FocusCheck check) {
        check_ = std::move(check);
        valid_ = false;
    }
    // Whether the action may run now: the check passed when the focus came (and the
    // focus is still here), or it passes now.
    bool allows() { return (button_->hasFocus() && valid_) ? !failed_ : run(); }

    // Runs the check; on a fault the focus moves to the faulty box. True when it passed.
    bool run() {
        if (!check_) return true;
        if (running_) return false;   // a click while the check's own message is up
        running_ = true;
        QWidget* fault = check_();
        running_ = false;
        failed_ = fault != nullptr;
        valid_ = true;
        if (fault) {
            // After the focus change that brought us here has finished.
            QPointer<QWidget> target(fault);
            QTimer::singleShot(0, fault, [target] {
                if (target) target->setFocus(Qt::OtherFocusReason);
            });
        }
        return !failed_;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* ev) override {
        if (watched != button_) return false;
        switch (ev->type()) {
        case QEvent::FocusIn: {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(ev)->reason();
            if (!windowChange(reason)) run();
            return false;
        }
        case QEvent::FocusOut:
            if (!windowChange(static_cast<QFocusEvent*>(ev)->reason())) valid_ = false;
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return blocked();
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (!blocked()) return false;
            switch (static_cast<QKeyEvent*>(ev)->key()) {
            case Qt::Key_Space: case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Select:
                return true;
            default:
                return false;
            }
        default:
            return false;
        }
    }

private:
    // The focus leaving for a message box and coming back is no new arrival.
    static bool windowChange(Qt::FocusReason r) {
        return r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason;
    }
    bool blocked() const { return valid_ && failed_; }

    QWidget* button_;
    FocusCheck check_;
    bool failed_ = false;
    bool valid_ = false;   // failed_ belongs to the focus the button holds now
    bool running_ = false;
};

FocusCheckFilter* filterOf(QWidget* button) {
    return static_cast<FocusCheckFilter*>(
        button->findChild<QObject*>(kFilterName, Qt::FindDirectChildrenOnly));
}

}  // namespace

void onFocusCheck(QWidget* button, FocusCheck check) {
    if (FocusCheckFilter* f = filterOf(button)) f->setCheck(std::move(check));
    else new FocusCheckFilter(button, std::move(check));
}

void connectChecked(QAbstractButton* button, std::function<void()> onClick) {
    QObject::connect(button, &QAbstractButton::clicked, button, [button, onClick = std::move(onClick)] {
        FocusCheckFilter* f = filterOf(button);
        if (!f || f->allows()) onClick();
    });
}

}  // namespace tav::ui
