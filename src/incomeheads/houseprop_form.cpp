/*
 * Shows, adds, rewrites and deletes an employee's house properties on top of the HouseProp logic,
 * which must have been opened before the form is built. Widgets are registered by name in `boxes_`
 * and `labels_`; entry() turns them into a HouseEntry and show() does the reverse. A page change
 * sets the mode in the global `xchoice`, and Modify or Delete must pick a grid row into `picked_`
 * before anything can be stored. Focus on Save runs check(), pressing it runs store(), and a
 * successful save closes the window, where closeEvent() recomputes the tax and gives the salary
 * form back.
 */
#include "incomeheads/houseprop_form.h"

#include "incomeheads/houseprop_kit.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/strings/strings.h"
#include "platform/ui/boxes.h"
#include "platform/ui/focuscheck.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/text.h"
#include "platform/ui/windows.h"
#include "shell/globals.h"
#include "shell/openers.h"
#include "shell/wpstc_format.h"
#include "taxengine/formkit.h"

namespace tav::incomeheads {

using namespace kit;

namespace {

// The typed amounts: leaving one rewrites it in whole rupees and refreshes the computed figures.
// The TDS boxes are absent because they stay disabled.
constexpr const char* kAmountBoxes[] = {"vactualrent", "vmcd_value", "vu_realrent", "vprop_tax",
                                        "vp_interest", "varrearr",   "vu_r_rcd"};
// The let-out boxes that the self-occupied layout hides, with their labels.
constexpr const char* kLetOutOnly[] = {"vtds", "vcerttds", "vactualrent", "vmcd_value",
                                       "vu_realrent", "vprop_tax", "vaval", "vp_repair"};

}  // namespace

// Puts the label in `col` and the box in `col + 1`, so the left half uses columns 0 and 1 and the
// right half 2 and 3. The panel must already have its QGridLayout, as the cast is unchecked.
// Registering the label beside the box lets the layouts hide both by one name, and the event
// filter brings the box's focus changes to eventFilter().
QLineEdit* HousePropForm::place(QLineEdit* e, const std::string& name, const QString& caption, int row, int col) {
    auto* grid = static_cast<QGridLayout*>(panel_->layout());
    auto* label = new QLabel(caption, panel_);
    e->setObjectName(QString::fromStdString(name));
    label->setBuddy(e);
    grid->addWidget(label, row, col);
    grid->addWidget(e, row, col + 1);
    boxes_[name] = e;
    labels_[name] = label;
    e->installEventFilter(this);
    return e;
}

QLineEdit* HousePropForm::addBox(const std::string& name, const QString& caption, int row, int col, int maxLength) {
    auto* e = new QLineEdit(panel_);
    e->setMaxLength(maxLength);
    return place(e, name, caption, row, col);
}

// The amount box comes from the form kit, then is registered like a plain one, so box() finds both
// kinds alike.
QLineEdit* HousePropForm::addAmount(const char* name, const char* caption, int row, int col) {
    return place(taxengine::formkit::amountBox(panel_, name), name, caption, row, col);
}

// Order matters here: the boxes and the grid are built first, then the signals are connected, and
// activatePage() fills the form last, since it looks widgets up by name without testing for null.
HousePropForm::HousePropForm(HouseProp logic, QWidget* parent)
    : QWidget(parent, Qt::Window), logic_(std::move(logic)) {
    setWindowTitle(kHousePropCaption);
    auto* outer = new QVBoxLayout(this);
    pages_ = new QTabBar(this);
    pages_->setObjectName("pageframe");
    pages_->addTab("Add");
    pages_->addTab("Modify");
    pages_->addTab("Delete");
    outer->addWidget(pages_);

    panel_ = new QWidget(this);
    auto* grid = new QGridLayout(panel_);
    grid->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel_);

    // left: the property; right: the amounts
    addBox("vp_desc1", "Address of  Property", 0, 0, 50);
    addBox("vp_desc2", "Town", 1, 0, 25);
    QLineEdit* pin = addBox("vpin", "Pin Code", 2, 0, 6);
    pin->setValidator(new QRegularExpressionValidator(QRegularExpression("\\d{0,6}"), pin));
    {
        auto* label = new QLabel("State", panel_);
        auto* state = new QComboBox(panel_);
        state->setObjectName("state");
        for (const std::string& s : houseStates()) state->addItem(q(s));
        // States count from 1 and list entries from 0, so the default 9 selects index 8.
        state->setCurrentIndex(kDefaultState - 1);
        grid->addWidget(label, 3, 0);
        grid->addWidget(state, 3, 1);
        boxes_["state"] = state;
        labels_["state"] = label;
    }
    addBox("tenant", "Name of Tenant", 4, 0, 25);
    QLineEdit* tpan = addBox("pan_tenant", "PAN of Tenant ( Optional )", 5, 0, 10);
    tpan->setValidator(new QRegularExpressionValidator(QRegularExpression("[A-Za-z0-9]{0,10}"), tpan));
    // The order of the entries carries meaning elsewhere: in `voccu` index 1 is let out, in
    // `vbus_pro` index 0 is Yes. Reordering them would turn the stored flags round in entry() and
    // show().
    auto addList = [&](const char* name, const char* caption, QStringList entries, int row) {
        auto* label = new QLabel(caption, panel_);
        auto* c = new QComboBox(panel_);
        c->setObjectName(name);
        c->addItems(entries);
        grid->addWidget(label, row, 0);
        grid->addWidget(c, row, 1);
        boxes_[name] = c;
        labels_[name] = label;
        c->installEventFilter(this);
        return c;
    };
    QComboBox* occu = addList("voccu", "Occupation", {"Self Occupied", "Letout"}, 6);
    QComboBox* bus = addList("vbus_pro", "Used For Business/Profession", {"Yes", "No"}, 7);
    bus->setCurrentIndex(1);
    {
        auto* label = new QLabel("Date of Purchase / Construction", panel_);
        date_ = new ui::DateBox(panel_);
        date_->setObjectName("vdo_pur");
        grid->addWidget(label, 8, 0);
        grid->addWidget(date_, 8, 1);
        boxes_["vdo_pur"] = date_;
        labels_["vdo_pur"] = label;
    }
    QLineEdit* tds = addAmount("vtds", "TDS Deducted [ if any ]", 9, 0);
    QLineEdit* cert = addAmount("vcerttds", "No. of TDS Certificate", 10, 0);
    cert->setMaxLength(3);
    cert->setValidator(new QRegularExpressionValidator(QRegularExpression("\\d{0,3}"), cert));
    // Nothing enables these two again: letOutLayout() shows them but leaves them disabled, so
    // their texts come from show() alone.
    for (QLineEdit* e : {tds, cert}) {
        e->setEnabled(false);
        labels_[e->objectName().toStdString()]->setEnabled(false);
    }

    addAmount("vactualrent", "Rent Received / Receivable ", 0, 2);
    addAmount("vmcd_value", "Annual Lettable Value", 1, 2);
    addAmount("vu_realrent", "Unrealised Rent", 2, 2);
    addAmount("vprop_tax", "Taxes paid to Local Authority", 3, 2);
    auto* avCaption = new QLabel("Annual Value u/s 23", panel_);
    grid->addWidget(avCaption, 4, 2, 1, 2);
    addAmount("vaval", "Annual Value [ u/s 23 ]", 5, 2);
    addAmount("vp_repair", "Standard Deduction [ u/s 24 ]", 6, 2);
    addAmount("vp_interest", "Interest on Borrowed Capital [ u/s 24 ]", 7, 2);
    auto* bCaption = new QLabel("Income u/s 25B", panel_);
    grid->addWidget(bCaption, 8, 2, 1, 2);
    addAmount("varrearr", "Arrears of rent received", 9, 2);
    addAmount("varreaed", "Deduction u/s 25B (repair)", 10, 2);
    addAmount("vu_r_rcd", "Unrealised Rent 25AA", 11, 2);
    addAmount("vtotal", "Property Income", 12, 2);
    // These four are filled by showComputed(). They refuse typing and focus, so tabbing through
    // the amounts passes over them.
    for (const char* computed : {"vaval", "vp_repair", "varreaed", "vtotal"}) {
        auto* e = box(computed);
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setValidator(nullptr);
    }
    // Lender rows follow the total in row 12: lender 1 stands in row 13 and lender 4 in row 16,
    // with the name on the left and the PAN on the right.
    for (int i = 1; i <= 4; ++i) {
        const std::string n = std::to_string(i);
        const std::string nl = "nlender" + n, pl = "plender" + n;
        addBox(nl, QString::fromStdString("Name of Lender " + n), 12 + i, 0, 75);
        QLineEdit* p = addBox(pl, QString::fromStdString("PAN of Lender " + n), 12 + i, 2, 10);
        p->setValidator(new QRegularExpressionValidator(QRegularExpression("[A-Za-z0-9]{0,10}"), p));
    }
    grid->setColumnMinimumWidth(1, ui::widthForChars(this, 30));

    auto* buttons = new QHBoxLayout;
    save_ = new QPushButton("Save", this);
    save_->setObjectName("cmdsave");
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("cmdcancel");
    buttons->addStretch();
    buttons->addWidget(save_);
    buttons->addWidget(cancel_);
    outer->addLayout(buttons);

    grid_ = new QTableWidget(0, 3, this);
    grid_->setObjectName("grid1");
    grid_->setHorizontalHeaderLabels({"Particulars", "Amount", ""});
    grid_->verticalHeader()->hide();
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Filled once, in the order of logic_.grid(), because pick() uses the table's row number as an
    // index into that same vector. Sorting the table on screen would make it load the wrong
    // property. No refresh is needed after a save, which closes the window.
    const auto& rows = logic_.grid();
    grid_->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const HouseGridRow& g = rows[size_t(r)];
        grid_->setItem(r, 0, new QTableWidgetItem(q(g.p_desc1)));
        auto* amount = new QTableWidgetItem(rupees(g.total));
        amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid_->setItem(r, 1, amount);
        grid_->setItem(r, 2, new QTableWidgetItem(QString::number(g.p_no)));
    }
    grid_->installEventFilter(this);
    // the grid stands where the boxes stood: the window keeps its size
    grid_->setMaximumHeight(panel_->sizeHint().height());
    grid_->hide();
    outer->addWidget(grid_);
    // With no stored property there is nothing to pick, so Modify and Delete cannot be entered.
    if (rows.empty()) {
        pages_->setTabEnabled(1, false);
        pages_->setTabEnabled(2, false);
    }

    // Adding the first tab already made it current before this connection existed, so the Add page
    // has to be started by the direct activatePage(0) at the end.
    connect(pages_, &QTabBar::currentChanged, this, [this](int page) { activatePage(page); });
    connect(grid_, &QTableWidget::cellClicked, this, [this](int row, int col) {
        if (col < 2) pick(row);
    });
    // `activated` fires on the user's choice and not on setCurrentIndex(), so show(), cancel() and
    // activatePage() can set the lists without running these handlers. They must therefore set the
    // layout themselves.
    connect(occu, QOverload<int>::of(&QComboBox::activated), this, [this](int) { occupationChosen(); });
    connect(bus, QOverload<int>::of(&QComboBox::activated), this, [this](int) { businessChosen(); });
    connect(box("vp_desc1"), &QLineEdit::editingFinished, this, [this] {
        box("vp_desc1")->setText(q(shell::proper(text(box("vp_desc1")))));
    });
    connect(box("vp_desc2"), &QLineEdit::editingFinished, this, [this] {
        box("vp_desc2")->setText(q(shell::proper(text(box("vp_desc2")))));
    });
    // An empty box stays empty instead of turning into 0. setText() does not emit editingFinished,
    // so rewriting the text here cannot start the handler again.
    for (const char* a : kAmountBoxes)
        connect(box(a), &QLineEdit::editingFinished, this, [this, a] {
            QLineEdit* e = box(a);
            if (!e->text().isEmpty()) e->setText(rupees(shell::sval1(text(e))));
            recompute();
        });
    // The checks hang on the focus reaching Save, the storing on the press. check() answers with
    // the box to go back to, or null when nothing stands in the way.
    ui::onFocusCheck(save_, [this] { return check(); });
    ui::connectChecked(save_, [this] { store(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { cancel(); });

    activatePage(0);
}

// Null for an unregistered name or a widget that is not a line edit. The callers in this form use
// the result unchecked, so a renamed box must be renamed in each call and name list too.
QLineEdit* HousePropForm::box(const char* name) const {
    auto it = boxes_.find(name);
    return it == boxes_.end() ? nullptr : qobject_cast<QLineEdit*>(it->second);
}

QComboBox* HousePropForm::list(const char* name) const {
    auto it = boxes_.find(name);
    return it == boxes_.end() ? nullptr : qobject_cast<QComboBox*>(it->second);
}

// Reads the boxes whether they are visible, hidden or disabled, then recomputes the four figures
// instead of reading them back from the screen. The result is thus consistent even when an amount
// is still being edited.
HouseEntry HousePropForm::entry() const {
    HouseEntry e;
    e.p_desc1 = text(box("vp_desc1"));
    e.p_desc2 = text(box("vp_desc2"));
    e.pin = text(box("vpin"));
    e.state = list("state")->currentIndex() + 1;
    e.tenant = text(box("tenant"));
    e.pan_tenant = text(box("pan_tenant"));
    e.letout = list("voccu")->currentIndex() == 1;
    e.business = list("vbus_pro")->currentIndex() == 0;
    // An empty date becomes a default-constructed dbf::Date.
    e.do_pur = date_->date().value_or(dbf::Date());
    e.tds = text(box("vtds"));
    e.tds_cert = text(box("vcerttds"));
    e.actualrent = text(box("vactualrent"));
    e.mcd_value = text(box("vmcd_value"));
    e.u_realrent = text(box("vu_realrent"));
    e.prop_tax = text(box("vprop_tax"));
    e.p_interest = text(box("vp_interest"));
    e.arrearr = text(box("varrearr"));
    e.u_r_rcd = text(box("vu_r_rcd"));
    // The two areas have no box. They travel as whole numbers in dynamic properties of the form,
    // set by show(), so that rewriting a property carries them along; activatePage() sets them to
    // 0 for a new one.
    e.builtup = Decimal(int64_t(property("builtup").toLongLong()));
    e.landapp = Decimal(int64_t(property("landapp").toLongLong()));
    for (int i = 0; i < 4; ++i) {
        e.nlender[size_t(i)] = text(box(("nlender" + std::to_string(i + 1)).c_str()));
        e.plender[size_t(i)] = text(box(("plender" + std::to_string(i + 1)).c_str()));
    }
    computeProperty(e, logic_.run().year);
    return e;
}

void HousePropForm::showComputed(const HouseEntry& e) {
    box("vaval")->setText(rupees(e.aval));
    box("vp_repair")->setText(rupees(e.p_repair));
    box("varreaed")->setText(rupees(e.arreaed));
    box("vtotal")->setText(rupees(e.total));
}

// Writes back the computed boxes alone, so typed texts keep their form while the user works.
void HousePropForm::recompute() { showComputed(entry()); }

// Fills texts and lists but neither shows, hides nor enables anything; the caller has to apply the
// matching layout afterwards, as pick() does.
void HousePropForm::show(const HouseEntry& e) {
    box("vp_desc1")->setText(q(e.p_desc1));
    box("vp_desc2")->setText(q(e.p_desc2));
    box("vpin")->setText(q(e.pin));
    // The reverse of the + 1 in entry(). A state of 0 gives index -1, which leaves the list
    // without a choice and is read back as 0.
    list("state")->setCurrentIndex(e.state - 1);
    box("tenant")->setText(q(e.tenant));
    box("pan_tenant")->setText(q(e.pan_tenant));
    list("voccu")->setCurrentIndex(e.letout ? 1 : 0);
    list("vbus_pro")->setCurrentIndex(e.business ? 0 : 1);
    date_->setDate(e.do_pur);
    box("vtds")->setText(q(e.tds));
    box("vcerttds")->setText(q(e.tds_cert));
    box("vactualrent")->setText(q(e.actualrent));
    box("vmcd_value")->setText(q(e.mcd_value));
    box("vu_realrent")->setText(q(e.u_realrent));
    box("vprop_tax")->setText(q(e.prop_tax));
    box("vp_interest")->setText(q(e.p_interest));
    box("varrearr")->setText(q(e.arrearr));
    box("vu_r_rcd")->setText(q(e.u_r_rcd));
    setProperty("builtup", qlonglong(e.builtup.toInt()));
    setProperty("landapp", qlonglong(e.landapp.toInt()));
    for (int i = 0; i < 4; ++i) {
        box(("nlender" + std::to_string(i + 1)).c_str())->setText(q(e.nlender[size_t(i)]));
        box(("plender" + std::to_string(i + 1)).c_str())->setText(q(e.plender[size_t(i)]));
    }
    showComputed(e);
}

void HousePropForm::showPanel(bool panel) {
    // the focus moves first, so that hiding the other side never hands it to Save
    // (whose checks would run on boxes not yet filled)
    if (panel) {
        // The panel has to be visible before its box can take the focus, and the grid goes last,
        // once it no longer holds the focus.
        panel_->show();
        save_->show();
        cancel_->show();
        box("vp_desc1")->setFocus();
        grid_->hide();
    } else {
        grid_->show();
        // A current cell in the first column lets Enter pick a property at once, since
        // eventFilter() reads the current row and column.
        if (grid_->rowCount() > 0) grid_->setCurrentCell(0, 0);
        grid_->setFocus();
        panel_->hide();
        save_->hide();
        cancel_->hide();
    }
}

// Hides the let-out boxes without clearing them. The interest is enabled whatever the business
// answer is, so a caller showing a property used for business must disable it after this call.
void HousePropForm::selfOccupiedLayout() {
    for (const char* n : kLetOutOnly) {
        boxes_[n]->hide();
        labels_[n]->hide();
    }
    for (const char* n : {"vbus_pro", "vdo_pur", "vp_interest"}) {
        boxes_[n]->show();
        labels_[n]->show();
    }
    box("vp_interest")->setEnabled(true);
    // Arrears and recovered rent stay in view here but cannot be typed; letOutLayout() opens them
    // again.
    box("varrearr")->setEnabled(false);
    box("vu_r_rcd")->setEnabled(false);
}

void HousePropForm::letOutLayout() {
    for (const char* n : {"vbus_pro", "vdo_pur"}) {
        boxes_[n]->hide();
        labels_[n]->hide();
    }
    for (const char* n : kLetOutOnly) {
        boxes_[n]->show();
        labels_[n]->show();
    }
    // Undoes the locking done for a self-occupied property used for business. The purchase date is
    // hidden in this layout but is enabled too, so it is ready when the occupation changes back.
    for (const char* n : {"vp_interest", "varrearr", "vu_r_rcd", "vdo_pur", "varreaed", "vtotal"})
        boxes_[n]->setEnabled(true);
}

void HousePropForm::occupationChosen() {
    if (list("voccu")->currentIndex() == 1) {
        letOutLayout();
    } else {
        selfOccupiedLayout();
        if (list("vbus_pro")->currentIndex() == 1) box("vp_interest")->setFocus();
        else list("vbus_pro")->setFocus();
    }
    // The occupation is part of the entry, so the computed figures have to be worked out again
    // although no amount was typed.
    recompute();
}

void HousePropForm::businessChosen() {
    // The business question belongs to the self-occupied layout; for a let-out property its answer
    // changes nothing here.
    if (list("voccu")->currentIndex() != 0) return;
    if (list("vbus_pro")->currentIndex() == 1) {
        box("vp_interest")->setEnabled(true);
        date_->setEnabled(true);
        box("vp_interest")->setFocus();
    } else {
        for (const char* n : {"vp_interest", "vdo_pur", "varrearr", "vu_r_rcd", "varreaed", "vtotal"})
            boxes_[n]->setEnabled(false);
        // With business use there is no amount left to type, so the focus goes on to Save.
        save_->setFocus();
    }
}

// Page 0, 1 or 2 becomes mode 1, 2 or 3, the numbers check(), store() and HouseProp::save() go by.
// Clearing `picked_` keeps a property chosen on an earlier page from being rewritten or deleted
// from this one.
void HousePropForm::activatePage(int page) {
    shell::Globals& g = shell::globals();
    g.xchoice = page + 1;
    picked_ = 0;
    if (page != 0) {
        showPanel(false);
        return;
    }
    showPanel(true);
    // The new serial waits in the global `xslno` until store() hands it to the save.
    ui::guarded([&] { g.xslno = logic_.newSerial(); });
    box("vp_desc1")->clear();
    box("vp_desc2")->clear();
    setProperty("builtup", 0);
    setProperty("landapp", 0);
    list("voccu")->setCurrentIndex(0);
    list("vbus_pro")->setCurrentIndex(1);
    for (const char* n : {"vp_interest", "vdo_pur"}) boxes_[n]->setEnabled(true);
    selfOccupiedLayout();
    date_->setDate(dbf::Date(2000, 4, 1));
    recompute();
    box("vp_interest")->setFocus();
}

void HousePropForm::pick(int row) {
    const auto& rows = logic_.grid();
    // An empty table or one without a current cell reports row -1, which ends here.
    if (row < 0 || row >= int(rows.size())) return;
    const HouseGridRow& r = rows[size_t(row)];
    shell::Globals& g = shell::globals();
    g.xslno = r.p_no;
    HouseEntry e;
    // `picked_` is set after the load has succeeded. On a failure the grid stays up with nothing
    // picked, and store() has nothing to act on.
    if (!ui::guarded([&] { e = logic_.load(r.recno); })) return;
    picked_ = r.recno;
    showPanel(true);
    show(e);
    // The layout comes before the enabling below, because selfOccupiedLayout() switches the
    // interest on and would undo the locking for business use.
    if (e.letout) letOutLayout();
    else selfOccupiedLayout();
    if (!e.letout && e.business) {
        for (const char* n : {"vp_interest", "vdo_pur", "varrearr", "vu_r_rcd", "varreaed", "vtotal"})
            boxes_[n]->setEnabled(false);
    } else {
        for (const char* n : {"vp_interest", "vdo_pur"}) boxes_[n]->setEnabled(true);
    }
    // The same button confirms the deletion; store() sees mode 3 and passes it on.
    if (g.xchoice == 3) save_->setText("Delete");
    box("vp_desc1")->setFocus();
}

// Returns the widget that should take the focus, or null when Save may go ahead. isVisibleTo()
// asks about the panel relative to the form, so the answer does not depend on the window itself
// being on screen.
QWidget* HousePropForm::check() {
    const int mode = shell::globals().xchoice;
    // nothing to check before a property is picked; a property about to be deleted
    // is not checked either: nothing of it is stored
    if (!panel_->isVisibleTo(this) || (mode != 1 && picked_ == 0) || mode == 3) return nullptr;
    recompute();
    const HouseEntry e = entry();
    const HouseFaults f = houseChecks(e, logic_.run().year);
    if (!f.any()) return nullptr;
    // Called for its message alone, which thus appears before the list of faults; its result is
    // not used.
    if (f.panFormat) shell::panchk(strings::padded(e.plender[0], 10));
    say(f.text());
    // Looked up in `boxes_` and not through box(), because the fault may lie in the date box. The
    // name must be a registered one: for an unknown name operator[] would add a null entry, and
    // the null returned would read as no fault.
    return boxes_[f.firstBox];
}

void HousePropForm::store() {
    const int mode = shell::globals().xchoice;
    if (mode != 1 && picked_ == 0) return;
    const HouseEntry e = entry();
    // A failed save leaves the window open with the boxes as they are, so nothing typed is lost.
    // Success closes it, and closing recomputes the tax from the saved figures.
    if (!ui::guarded([&] { logic_.save(mode, e, picked_, shell::globals().xslno); })) return;
    close();
}

// Empties the form without closing it. On the Add page the blank panel remains, in the let-out
// layout; on the other pages the grid returns.
void HousePropForm::cancel() {
    for (auto& [name, w] : boxes_) {
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->clear();
        if (auto* c = qobject_cast<QComboBox*>(w)) c->setCurrentIndex(0);
    }
    setProperty("builtup", 0);
    setProperty("landapp", 0);
    // The loop has just put the lists on index 0, which here would mean self occupied and business
    // use, so both are set again to match letOutLayout() below.
    list("voccu")->setCurrentIndex(1);
    list("vbus_pro")->setCurrentIndex(1);
    showPanel(true);
    letOutLayout();
    box("vp_desc1")->setFocus();
    if (shell::globals().xchoice != 1) {
        // Without this, Save could still act on the property that was just given up.
        picked_ = 0;
        showPanel(false);
    }
}

bool HousePropForm::eventFilter(QObject* watched, QEvent* e) {
    if (watched == grid_ && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Enter acts like a click: the third column, with the serial, picks nothing. Returning
        // true keeps the table from handling the key as well.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && grid_->currentColumn() < 2) {
            pick(grid_->currentRow());
            return true;
        }
    }
    // setFocus() without a reason counts as "other", and the focus returning after a message as
    // window activation. Both are ignored, so sending the user back to the address cannot set off
    // a second message.
    if (e->type() == QEvent::FocusIn && userFocus(e)) {
        const bool noAddress = box("vp_desc1")->text().trimmed().isEmpty();
        if (watched == box("vp_desc2") && noAddress) {
            say("Propert discription Can't be blank");
            box("vp_desc1")->setFocus();
        } else if (watched == box("vpin") && noAddress) {
            say("=> Property discription Can't be blank");
            box("vp_desc1")->setFocus();
        } else if (watched == list("vbus_pro") && list("voccu")->currentIndex() == 0 &&
                   list("vbus_pro")->currentIndex() == 0) {
            for (const char* n : {"vp_interest", "varrearr", "vu_r_rcd", "varreaed", "vtotal"})
                boxes_[n]->setEnabled(false);
        }
    }
    // The focus events are passed on even after a message, so the widgets still handle them
    // normally.
    return QWidget::eventFilter(watched, e);
}

void HousePropForm::closeEvent(QCloseEvent* e) {
    // The flag lets the tax be recomputed and the salary form given back once, even if another
    // close event arrives, for instance while a message is up.
    if (!closing_) {
        closing_ = true;
        std::vector<std::string> messages;
        // The outcome is not looked at: if the recomputation fails, `messages` stays empty, and
        // the salary form is still given back and the window still closes.
        ui::guarded([&] { messages = logic_.close(); });
        giveBackSalaryForm(shell::globals().houseprop, this, messages);
    }
    e->accept();
}

// The window deletes itself on closing, so the returned pointer must not be kept beyond that; it
// is null when opening was refused.
HousePropForm* openHouseProp() { return openFor<HousePropForm, HouseProp>(shell::globals().houseprop); }

void registerHousePropertyOpeners() {
    shell::registerOpener("houseprop", [] { openHouseProp(); });
}

}  // namespace tav::incomeheads
