#pragma once
// What the deduction windows share: the run of the current employee, amount boxes,
// Yes/No lists and the window frame without a close box.
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QString>
#include <optional>

#include "company/tablekit.h"
#include "platform/money/decimal.h"
#include "shell/globals.h"
#include "taxengine/engine.h"
#include "taxengine/rows.h"
#include "taxengine/sections.h"

namespace tav::taxengine::formkit {

// The current employee and year (globals).
inline Run currentRun() {
    const shell::Globals& g = shell::globals();
    return runFor(company::kit::appFolder(), g.xccode, g.xyear, rows::trimmed(g.xcode));
}

inline constexpr Qt::WindowFlags kNoCloseBox = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

// A box of whole rupees of up to ten digits ("9999999999").
inline QLineEdit* amountBox(QWidget* parent, const QString& name, int digits = 10) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setAlignment(Qt::AlignRight);
    e->setMaxLength(digits);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QString("\\d{0,%1}").arg(digits)), e));
    return e;
}

inline QString rupees(Decimal d) { return QString::number(qlonglong(d.toInt())); }

inline std::optional<Decimal> amountIn(const QLineEdit* e) { return amountOfBox(e->text().toStdString()); }

}  // namespace tav::taxengine::formkit
