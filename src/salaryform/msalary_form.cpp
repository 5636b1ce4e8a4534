/*
 * Lays out the salary window and ties its widgets to a SalaryFrame, which does the reading,
 * storing and computing. The constructor builds tabs, month boxes and panel first, then creates
 * the frame and opens it, since open() calls back at once to add pages and fill boxes. Clicks,
 * focus and edits travel to the frame, and its answers return through the FrameView overrides.
 * Boxes and links are kept in two maps by control name, so a box name must match the one the
 * frame's panel uses.
 */
#include "salaryform/msalary_form.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include "company/tablekit.h"
#include "platform/paths/paths.h"
#include "platform/ui/boxes.h"
#include "platform/ui/windows.h"
#include "shell/globals.h"
#include "shell/mainmenu.h"
#include "shell/openers.h"

namespace tav::salaryform {

namespace {

constexpr const char* kBoxProperty = "tavPanelBox";

// The panel's rows: the box, its caption, and the caption's link where it has one.
struct PanelRow {
    const char* box;
    const char* caption;
    const char* captionLink;   // a link control whose caption stands in place of the label
    const char* clickHere;     // the "Click Here" beside the box
};

const PanelRow kRows[] = {
    {"Text34", "Gross Salary -  (Including Perks)", nullptr, nullptr},
    {"Text33", "Taxable Salary -  Current Employer", nullptr, nullptr},
    {"Text29", "Salary - Previous Employer", nullptr, "Label22"},
    {"Text38", "Gross Salary Current Employer", nullptr, nullptr},
    {"Text32", "Standard Deduction-OLD METHOD", nullptr, nullptr},
    {"Text39", "Standard Deduction NEW METHOD", nullptr, nullptr},
    {"Text13", "Total Salary Income", nullptr, nullptr},
    {"Text27", "Income from House Property", "Label2", "Label20"},
    {"Text28", "Income-Other Sources", "Label18", "Label19"},
    {"Text15", "Gross Total Income", nullptr, nullptr},
    {"Text16", "Deduction u/s 80C to 80U", "Label4", "Label15"},
    {"Text17", "Total Income", nullptr, nullptr},
    {"Text18", "Tax", nullptr, nullptr},
    {"Text31", "Rebate 87", nullptr, nullptr},
    {"Text19", "Surcharge", nullptr, nullptr},
    {"Text20", "Cess", nullptr, nullptr},
    {"Text30", "Relief u/s 89", nullptr, nullptr},
    {"Text21", "Tax Payable", nullptr, nullptr},
    {"Text22", "TDS / TCS (Other)", "Label9", "Label16"},
    {"Text23", "Advance Tax", "Label11", nullptr},
    {"Text24", "Total Tax to be Deducted", nullptr, nullptr},
    {"Text25", "Total Tax Deducted on Salary", nullptr, nullptr},
    {"Text26", "Balance", nullptr, nullptr},
};

// Boxes that can take the focus and so get the event filter. Text30 is the one that can be edited;
// the others stay read-only and take the focus so that entering or clicking them reaches the
// frame.
bool takesFocus(const std::string& box) {
    return box == "Text16" || box == "Text22" || box == "Text23" || box == "Text27" || box == "Text28" ||
           box == "Text30";
}

}  // namespace

SalaryForm::SalaryForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("SALARY       "));
    if (auto icon = paths::findExisting(paths::join({company::kit::appFolder(), "doc.ico"})))
        setWindowIcon(QIcon(QString::fromStdString(*icon)));

    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    tabs_ = new QTabWidget(this);
    tabs_->setToolTip(QStringLiteral("CLICK"));
    left->addWidget(tabs_, 1);
    // the months' taxable salaries in two rows of six, so the form fits a small screen
    auto* months = new QGridLayout;
    // Month 7 lands at row 6 / 6 = 1, column 6 % 6 = 0, the start of the second row.
    for (int m = 1; m <= 12; ++m) {
        QLineEdit* b = addBox(boxName(m), false);
        b->setEnabled(false);
        b->setToolTip(QString::fromLatin1(monthCaption(m)));
        ui::fitToField(b, 10);
        months->addWidget(b, (m - 1) / 6, (m - 1) % 6);
    }
    left->addLayout(months);
    top->addLayout(left, 3);
    // the panel is taller than a small screen: it scrolls, the pages never do
    QWidget* panel = buildPanel();
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setWidget(panel);
    panelHeight_ = panel->sizeHint().height() + 2 * top->contentsMargins().top();
    // With the horizontal bar switched off, the width must leave room for the vertical one, or the
    // right edge of the panel would be cut off with no way to scroll to it.
    scroll->setMinimumWidth(panel->sizeHint().width() + style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    top->addWidget(scroll, 2);

    // From here on the overrides can be called. Events that arrive earlier find frame_ null and
    // are passed over, which is why showPanel(), eventFilter() and changeEvent() test it.
    frame_ = std::make_unique<SalaryFrame>(ui::boxes(), this);
    // tabBarClicked also fires for the tab already shown, so clicking it loads the month again; it
    // gives -1 for a click beside the tabs. Tab index 0 is month 1.
    connect(tabs_, &QTabWidget::tabBarClicked, this, [this](int index) {
        if (index >= 0) frame_->tabClicked(index + 1);
    });
    frame_->open(tabs_);
    // When open() refuses the employee code it returns before its first fill, so this call sets
    // the method list and the links in that case too.
    showPanel();
    // the keyboard starts in the first box of the month shown
    if (QWidget* page = tabs_->currentWidget(); page && page->isEnabled())
        if (auto* basic = page->findChild<QLineEdit*>(QStringLiteral("salary"))) basic->setFocus(Qt::OtherFocusReason);
}

SalaryForm::~SalaryForm() {
    // The filters come off first, so that focus moving while the pages are taken down no longer
    // reaches the frame.
    for (auto& [name, b] : boxes_) b->removeEventFilter(this);
    frame_->closed();
}

QWidget* SalaryForm::buildPanel() {
    auto* panel = new QWidget(this);
    auto* grid = new QGridLayout(panel);
    grid->setVerticalSpacing(3);
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("Tax Method"), panel), row, 0);
    taxMethod_ = new QComboBox(panel);
    taxMethod_->setObjectName(QStringLiteral("TAX_method"));
    taxMethod_->addItem(QStringLiteral("OLD METHOD"));
    taxMethod_->addItem(QStringLiteral("NEW METHOD"));
    connect(taxMethod_, &QComboBox::activated, this, [this](int index) { frame_->regimeChosen(index + 1); });
    grid->addWidget(taxMethod_, row++, 1);

    // Makes a flat button for a link control and enters it in links_, where showPanel() finds it
    // to enable or disable it. Without a caption in the link table the control's own name is
    // shown.
    auto makeLink = [&](const char* control) {
        const PanelLink* l = panelLink(control);
        auto* b = new QPushButton(QString::fromLatin1(l && *l->caption ? l->caption : control), panel);
        b->setObjectName(QString::fromLatin1(control));
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        const std::string name = control;
        connect(b, &QPushButton::clicked, this, [this, name] { frame_->linkClicked(name); });
        links_[name] = b;
        return b;
    };

    // Column 0 holds the label or its link, column 1 the box, column 2 the optional second link.
    // The row of Text27 becomes Label2, the box, Label20; the row of Text29 keeps a plain label
    // and has Label22 at the end.
    for (const PanelRow& r : kRows) {
        if (r.captionLink) grid->addWidget(makeLink(r.captionLink), row, 0);
        else grid->addWidget(new QLabel(QString::fromLatin1(r.caption), panel), row, 0);
        QLineEdit* b = addBox(r.box, takesFocus(r.box));
        grid->addWidget(b, row, 1);
        if (r.clickHere) grid->addWidget(makeLink(r.clickHere), row, 2);
        ++row;
    }
    // Kept in boxes_ so its value can be set and read by name, but placed in no layout; unless
    // hidden it would appear in the window's corner.
    QLineEdit* hidden = addBox("Text14", false);
    hidden->hide();

    grid->addWidget(new QLabel(QStringLiteral("Old Tax Regime"), panel), row++, 0);
    grid->addWidget(new QLabel(QStringLiteral("TAX"), panel), row, 0);
    grid->addWidget(addBox("Text35", false), row++, 1);
    auto* alt = new QLabel(QStringLiteral("Alternative Tax Regime"), panel);
    alt->setObjectName(QStringLiteral("Label30"));
    auto* bac = new QLabel(QStringLiteral("u/s 115BAC"), panel);
    bac->setObjectName(QStringLiteral("Label31"));
    grid->addWidget(alt, row, 0);
    grid->addWidget(bac, row++, 1);
    auto* ti = new QLabel(QStringLiteral("Total Income"), panel);
    ti->setObjectName(QStringLiteral("Label28"));
    grid->addWidget(ti, row, 0);
    QLineEdit* t36 = addBox("Text36", false);
    grid->addWidget(t36, row++, 1);
    auto* tx = new QLabel(QStringLiteral("TAX"), panel);
    tx->setObjectName(QStringLiteral("Label29"));
    grid->addWidget(tx, row, 0);
    QLineEdit* t37 = addBox("Text37", false);
    grid->addWidget(t37, row++, 1);
    QPushButton* detail = makeLink("Command2");
    detail->setFlat(false);
    grid->addWidget(detail, row++, 0, 1, 2);
    // The widgets showPanel() shows or hides together, according to newRegimeShown(). Text35 is
    // not among them and stays visible.
    newRegime_ = {alt, bac, ti, t36, tx, t37, detail};

    QPushButton* landlords = makeLink("Command1");
    landlords->setFlat(false);
    grid->addWidget(landlords, row, 0);
    auto* excel = new QPushButton(QStringLiteral("Computation in Excel"), panel);
    excel->setObjectName(QStringLiteral("Command3"));
    connect(excel, &QPushButton::clicked, this, [this] { frame_->computationInExcel(); });
    links_["Command3"] = excel;
    grid->addWidget(excel, row, 1);
    auto* detailButton = new QPushButton(QStringLiteral("Salary Detail"), panel);
    detailButton->setObjectName(QStringLiteral("Command4"));
    connect(detailButton, &QPushButton::clicked, this, [this] { frame_->salaryDetail(); });
    links_["Command4"] = detailButton;
    grid->addWidget(detailButton, row++, 2);
    grid->setRowStretch(row, 1);
    return panel;
}

// Creates a box and registers it by name. Its first parent is the form; adding it to the panel's
// grid moves it under the panel. The focusable argument decides whether a read-only box can be
// reached and whether its events are watched.
QLineEdit* SalaryForm::addBox(const std::string& name, bool focusable) {
    auto* b = new QLineEdit(this);
    b->setObjectName(QString::fromStdString(name));
    b->setAlignment(Qt::AlignRight);
    b->setProperty(kBoxProperty, QString::fromStdString(name));
    if (name == "Text30") {
        // "99,99,99,999": up to nine digits, a sign allowed
        b->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9,]{0,12}")), b));
        connect(b, &QLineEdit::editingFinished, this, [this, b] {
            // The separators go before the parse: "1,25,000" is read as 125000.
            QString t = b->text();
            t.remove(QLatin1Char(','));
            frame_->reliefLeft(Decimal::parseOrZero(t.toStdString()));
        });
    } else {
        b->setReadOnly(true);
        if (!focusable) b->setFocusPolicy(Qt::NoFocus);
    }
    if (focusable) b->installEventFilter(this);
    boxes_[name] = b;
    return b;
}

QLineEdit* SalaryForm::box(const std::string& name) const {
    auto it = boxes_.find(name);
    return it == boxes_.end() ? nullptr : it->second;
}

QPushButton* SalaryForm::link(const std::string& control) const {
    auto it = links_.find(control);
    return it == links_.end() ? nullptr : it->second;
}

// Acts on focus and mouse release, then lets the box handle the event as usual. A click on Text16
// that also brings the focus first refreshes the totals through panelBoxEntered(), then follows
// the link on release. For Text30 and Text23 a click starts no link.
bool SalaryForm::eventFilter(QObject* watched, QEvent* e) {
    if (!frame_) return QWidget::eventFilter(watched, e);
    const QVariant name = watched->property(kBoxProperty);
    if (name.isValid()) {
        const std::string box = name.toString().toStdString();
        if (e->type() == QEvent::FocusIn) frame_->panelBoxEntered(box);
        else if (e->type() == QEvent::MouseButtonRelease && box != "Text30" && box != "Text23")
            frame_->linkClicked(box);
    }
    return QWidget::eventFilter(watched, e);
}

// Leaving for a message box sets leftForMessage_, and the next return uses it up without a
// refresh. closing_ keeps the activation changes of a closing window away from the frame. A change
// of the enabled state is passed on, so the frame's flag follows whoever enabled the window.
void SalaryForm::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (!frame_ || closing_) return;
    if (e->type() == QEvent::ActivationChange) {
        // coming back from a message box is no return to the form: refreshing again
        // would tell the same message again at once
        if (!isActiveWindow()) leftForMessage_ = qobject_cast<QMessageBox*>(QApplication::activeWindow()) != nullptr;
        else if (std::exchange(leftForMessage_, false)) return;
        else frame_->activated();
    } else if (e->type() == QEvent::EnabledChange) frame_->enabledChanged(isEnabled());
}

// Month eno is found later at tab index eno - 1, so pages must be added in order from 1 to 12. A
// missing page gets a note in its place, which keeps the later months at their index.
void SalaryForm::addPage(int eno, QWidget* page) {
    if (!page) {
        auto* note = new QLabel(QString::fromLatin1(kNoPagesMessage), tabs_);
        note->setWordWrap(true);
        note->setAlignment(Qt::AlignCenter);
        page = note;
    }
    tabs_->addTab(page, QString::fromLatin1(monthCaption(eno)));
}

void SalaryForm::showCaption(const QString& caption) { setWindowTitle(caption); }

void SalaryForm::showPageEnabled(int eno, bool enabled) { tabs_->setTabEnabled(eno - 1, enabled); }

void SalaryForm::showActivePage(int eno) {
    const QSignalBlocker block(tabs_);
    tabs_->setCurrentIndex(eno - 1);
}

void SalaryForm::showPanel() {
    if (!frame_) return;
    for (const auto& [name, value] : frame_->panel().all())
        if (QLineEdit* b = box(name)) {
            // Month boxes are recognised by number: "Text7" gives 7 and is written with
            // toString(0), "Text13" gives 13 and goes through panelText(). The digits must start
            // at the fifth character, because std::stoi throws when it finds no number.
            const bool monthly = name.size() <= 6 && std::stoi(name.substr(4)) <= 12;
            b->setText(QString::fromStdString(monthly ? value.toString(0) : panelText(value)));
        }
    {
        const QSignalBlocker block(taxMethod_);
        taxMethod_->setCurrentIndex(frame_->regime() - 1);
    }
    taxMethod_->setEnabled(frame_->regimeEnabled());
    for (QWidget* w : newRegime_) w->setVisible(frame_->newRegimeShown());
    for (const auto& [control, b] : links_) {
        if (control == "Command4") b->setEnabled(shell::hasOpener("sal_det_b"));
        else if (control == "Command3") b->setEnabled(shell::hasOpener("mcomput"));
        else b->setEnabled(SalaryFrame::linkAvailable(control));
    }
}

void SalaryForm::showFormEnabled(bool enabled) { setEnabled(enabled); }

// close() only schedules the deletion, so the frame and the button whose click led here still
// exist when control returns to salaryDetail().
void SalaryForm::closeForm() {
    closing_ = true;
    close();
}

SalaryForm* openSalaryForm() {
    shell::Globals& g = shell::globals();
    if (auto* open = dynamic_cast<SalaryForm*>(g.msalary.data())) {
        ui::bringToFront(open);
        return open;
    }
    auto* form = new SalaryForm;
    g.msalary = form;
    // no taller than the free area below the menu bar, less the window's title
    if (const QRect area = ui::workArea(); !area.isEmpty()) {
        constexpr int kTitleBar = 48;
        const QSize hint = form->sizeHint();
        // as tall as the whole panel wants, so it scrolls only when the screen is small
        const int tall = std::max(hint.height(), form->panelHeight());
        // With a work area 768 high and a panel wanting 900, the height becomes 768 - 48 = 720 and
        // the panel scrolls.
        form->resize(std::min(hint.width(), area.width()), std::min(tall, area.height() - kTitleBar));
    }
    ui::centreInWorkArea(form);
    ui::bringToFront(form);
    g.emp = false;
    shell::refreshOwnMenu(shell::mainWindow());
    return form;
}

}  // namespace tav::salaryform
