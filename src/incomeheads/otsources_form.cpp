/*
 * Builds and drives the other-sources window: one entry panel and one grid are relabelled and
 * refilled for the five list pages, while the race-horse page has a panel of its own. Clicking a
 * grid row loads that item into the panel; Add, Modify and Delete turn the panel into an OtEntry
 * for logic_ and then redraw totals, summary and grid from what logic_ holds. The race-horse boxes
 * are copied into logic_ before each summary or item action, because logic_ sees its own copy and
 * not the widgets. Widgets are found by field name through maps, so the names tie layout, handlers
 * and data together. Closing runs the close step once and passes its messages on.
 */
#include "incomeheads/otsources_form.h"

#include "incomeheads/houseprop_kit.h"

#include <QCloseEvent>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/ui/boxes.h"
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

// One entry per tab. The position in kPages is the page number tested throughout the window (2
// winnings, 3 hire charges, 4 other income, 5 race horses), and the first five must stay in the
// order of kOtLists, since showTotals pairs the two arrays by index.
struct Page {
    const char* tab;
    const char* heading;
    // Null for the race-horse page, which has no list total; code that walks all pages has to test
    // it first.
    const char* totalBox;
    const char* totalCaption;
    // Serves as the visible caption, as the key in strip_ and as the end of the label's object
    // name, so changing it also breaks strip() lookups such as strip("Races").
    const char* strip;
};
const Page kPages[] = {
    {"Detail of Dividend ", "Dividend", "vdividend", "Dividends", "Dividend"},
    {"Detail  of Interest", "Interest", "vinterest", "Interest", "Interest"},
    {"Detail of Winnings", "Winnings from Lottries etc.", "vtwin",
     "Income from Winnings\\Races\\Lotteries\\Crossword\\Puzzles etc.", "Winnings"},
    {"Detail of Hire Charges", "Hire / Rental Charges", "vrentalincome",
     "Hire Charges Like (Rental Income of Plant Machinery, Furniture etc.) ", "Hire Charges"},
    {"Detail of Others ", "Any Other Income", "vothers", "Others Sources of Income", "Others"},
    {"Income from Race Horses", "Owning & Maintaining Race Horses", nullptr, nullptr, "Races"},
};

// The headings of the dividend, interest and other pages; activatePage puts its own lists in place
// for winnings and hire charges. The count has to match the six grid columns.
const QStringList kHeaders = {"Particulars", "Type", "Gross Amount", "TDS", "Allowable Expenses", "Taxable Income"};

}  // namespace

// Registers the box and its label under one name and leaves placing them in a layout to the
// caller. Names must be unique across all panels, as a repeated one would replace the earlier
// entry in both maps. Every box gets the event filter, though eventFilter acts on the two amount
// boxes alone.
QLineEdit* OtSourcesForm::addBox(const char* name, const QString& caption, QWidget* parent, bool amount) {
    QLineEdit* e = amount ? taxengine::formkit::amountBox(parent, name) : new QLineEdit(parent);
    e->setObjectName(name);
    boxes_[name] = e;
    labels_[name] = new QLabel(caption, parent);
    labels_[name]->setBuddy(e);
    e->installEventFilter(this);
    return e;
}

// Creates every widget first, connects the signals next and fills in figures last, because the
// handlers and activatePage look widgets up by name and use the result unchecked. Qt::Window keeps
// this a separate window even when it is given a parent.
OtSourcesForm::OtSourcesForm(OtherSources logic, QWidget* parent)
    : QWidget(parent, Qt::Window), logic_(std::move(logic)) {
    setWindowTitle(kOtherSourcesCaption);
    auto* outer = new QVBoxLayout(this);
    pages_ = new QTabBar(this);
    pages_->setObjectName("pageframe");
    for (const Page& p : kPages) pages_->addTab(p.tab);
    outer->addWidget(pages_);
    heading_ = new QLabel(this);
    QFont f = heading_->font();
    f.setBold(true);
    heading_->setFont(f);
    outer->addWidget(heading_);

    // the entry panel
    entryPanel_ = new QWidget(this);
    auto* eg = new QGridLayout(entryPanel_);
    eg->setContentsMargins(0, 0, 0, 0);
    QLineEdit* company = addBox("vcompany", "Particulars", entryPanel_, false);
    company->setMaxLength(20);
    kind_ = new QComboBox(entryPanel_);
    kind_->setObjectName("vtype");
    kindLabel_ = new QLabel("Type", entryPanel_);
    // the long interest kinds are read whole in the open list
    kind_->view()->setMinimumWidth(ui::widthForChars(kind_, 60));
    addBox("vamount", "Gross Amount", entryPanel_, true);
    addBox("vtds", "TDS", entryPanel_, true);
    addBox("vrentmt", "Hire Amount", entryPanel_, true);
    addBox("vrenttds", "TDS on Hire", entryPanel_, true);
    addBox("vretdepri", "Depreciation", entryPanel_, true);
    addBox("vall_exp", "Allowable Expenses", entryPanel_, true);
    QLineEdit* net = addBox("vvnet_income", "Taxable Income", entryPanel_, true);
    // Computed by netOfEntry on four of the list pages; activatePage opens it for typing on the
    // winnings page, where it holds the amount won.
    net->setReadOnly(true);
    eg->addWidget(labels_["vcompany"], 0, 0);
    eg->addWidget(company, 1, 0);
    eg->addWidget(kindLabel_, 0, 1);
    eg->addWidget(kind_, 1, 1);
    int col = 2;
    // The seven amount boxes of all pages share one row, columns 2 to 8. activatePage hides those
    // a page does not use, and hidden widgets take no room. The button row spans 9 columns to
    // cover the same width.
    for (const char* n : {"vamount", "vtds", "vrentmt", "vrenttds", "vretdepri", "vall_exp", "vvnet_income"}) {
        eg->addWidget(labels_[n], 0, col);
        eg->addWidget(boxes_[n], 1, col++);
    }
    eg->setColumnStretch(1, 1);
    company->setMinimumWidth(ui::widthForChars(company, 20));
    auto* buttons = new QHBoxLayout;
    for (auto [name, caption] : {std::pair{"cmdsubmit", "Add"}, std::pair{"cmdmodify", "Modify"},
                                 std::pair{"cmddelete2", "Delete"}, std::pair{"cancel1", "Cancel"}}) {
        auto* b = new QPushButton(caption, entryPanel_);
        b->setObjectName(name);
        buttons_[name] = b;
        buttons->addWidget(b);
    }
    buttons->addStretch();
    eg->addLayout(buttons, 2, 0, 1, 9);
    outer->addWidget(entryPanel_);

    // the race-horse page
    racePanel_ = new QWidget(this);
    auto* rg = new QGridLayout(racePanel_);
    rg->setContentsMargins(0, 0, 0, 0);
    int rr = 0;
    for (auto [name, caption] : {std::pair{"vin_race_ho", "INCOME FROM RACE HORSES"},
                                 std::pair{"vus57_race", "Deduction u/s 57"},
                                 std::pair{"vnet_in_rac", "NET INCOME FROM RACE HORESES"}}) {
        QLineEdit* e = addBox(name, caption, racePanel_, true);
        // The net may be a loss, so this box takes an optional minus sign and up to ten digits in
        // place of the validator that came with the amount box.
        if (std::string_view(name) == "vnet_in_rac")
            e->setValidator(new QRegularExpressionValidator(QRegularExpression("-?\\d{0,10}"), e));
        rg->addWidget(labels_[name], rr, 0);
        rg->addWidget(e, rr++, 1);
    }
    rg->setColumnStretch(2, 1);
    racePanel_->hide();
    outer->addWidget(racePanel_);

    // the grid and the summary beside it
    auto* middle = new QHBoxLayout;
    grid_ = new QTableWidget(0, 6, this);
    grid_->setObjectName("arraygrid");
    grid_->setHorizontalHeaderLabels(kHeaders);
    grid_->verticalHeader()->hide();
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // the particulars take what the five amounts of ten digits leave
    grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < 6; ++c) {
        grid_->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Fixed);
        grid_->horizontalHeader()->resizeSection(c, ui::widthForChars(grid_, 10));
    }
    grid_->setMinimumWidth(ui::widthForChars(grid_, 72));
    middle->addWidget(grid_, 3);
    auto* summaryBox = new QGroupBox(this);
    auto* sg = new QGridLayout(summaryBox);
    int sr = 0;
    for (auto [name, caption] :
         {std::pair{"vtotal", "Total (Dividend+interest+Hire Charges+Other)"},
          std::pair{"vnet_in_winnings", "Total Income From Winnings"},
          std::pair{"vnet_in_race", "Total Income From Race Horces"},
          std::pair{"vcy_l_adj_o",
                    "Current year`s Total (Dividend+interest+Hire Charges+Other) Loss Adjusted With Race Horces"},
          std::pair{"vloss_raceh", "Current Year`s Loss from Race Horses"},
          std::pair{"vloss_other", "Current Year`s Loss from sources other than Race Horses"},
          std::pair{"vchg_income", "INCOME CHARGEABLE UNDER THE HEAD \"INCOME FROM OTHER SOURCES\""}}) {
        QLineEdit* e = addBox(name, caption, summaryBox, true);
        // The summary figures come from logic_ alone, so these boxes can be neither typed into nor
        // reached by the keyboard.
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setValidator(nullptr);
        labels_[name]->setWordWrap(true);
        sg->addWidget(labels_[name], sr, 0);
        sg->addWidget(e, sr++, 1);
    }
    summaryBox->setMaximumWidth(ui::widthForChars(summaryBox, 62));
    middle->addWidget(summaryBox, 2);
    outer->addLayout(middle, 1);

    // the page's total and the strip
    auto* totals = new QHBoxLayout;
    for (const Page& p : kPages) {
        // The race-horse page has no total box; its net appears in the strip instead.
        if (!p.totalBox) continue;
        QLineEdit* e = addBox(p.totalBox, p.totalCaption, this, true);
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setValidator(nullptr);
        totals->addWidget(labels_[p.totalBox]);
        totals->addWidget(e);
    }
    totals->addStretch();
    outer->addLayout(totals);
    auto* stripRow = new QHBoxLayout;
    for (const Page& p : kPages) {
        stripRow->addWidget(new QLabel(p.strip, this));
        auto* v = new QLabel(this);
        v->setObjectName(QString("strip_") + p.strip);
        v->setFrameShape(QFrame::Panel);
        v->setFrameShadow(QFrame::Sunken);
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        v->setMinimumWidth(ui::widthForChars(v, 10));
        strip_[p.strip] = v;
        stripRow->addWidget(v);
    }
    stripRow->addStretch();
    outer->addLayout(stripRow);

    // room for the grid and for the summary's long captions beside it
    setMinimumWidth(ui::widthForChars(this, 122));

    // Connected after all widgets exist: a QTabBar already emits currentChanged when its first tab
    // is added, and activatePage would then look for boxes not yet made.
    connect(pages_, &QTabBar::currentChanged, this, [this](int p) { activatePage(p); });
    // A row is picked by a mouse click. Moving the current cell by keyboard or from code does not
    // load it into the panel.
    connect(grid_, &QTableWidget::cellClicked, this, [this](int row, int) { pick(row); });
    connect(buttons_["cmdsubmit"], &QPushButton::clicked, this, [this] { add(); });
    connect(buttons_["cmdmodify"], &QPushButton::clicked, this, [this] { modify(); });
    connect(buttons_["cmddelete2"], &QPushButton::clicked, this, [this] { remove(); });
    connect(buttons_["cancel1"], &QPushButton::clicked, this, [this] { cancel(); });
    // The text is recased when the box is left. setText does not emit editingFinished, so this
    // handler does not set itself off again.
    connect(company, &QLineEdit::editingFinished, this,
            [this, company] { company->setText(q(shell::proper(text(company)))); });
    // These are the boxes that enter the taxable income. vtds is absent because tax deducted at
    // source does not change the net.
    for (const char* n : {"vamount", "vall_exp", "vrentmt", "vrenttds", "vretdepri"})
        connect(boxes_[n], &QLineEdit::editingFinished, this, [this, n] {
            // The first kind of the other-income page is the family pension. Its default expenses
            // must be filled in before netOfEntry runs, so that the net already takes them off.
            // Leaving the expenses box does not refill it, so a figure typed there stays until the
            // amount box is left again.
            if (std::string_view(n) == "vamount" && page_ == 4 && kind_->currentIndex() == 0)
                boxes_["vall_exp"]->setText(rupees(logic_.familyPensionExpenses(shell::sval1(text(boxes_["vamount"])))));
            netOfEntry();
        });
    for (const char* n : {"vin_race_ho", "vus57_race", "vnet_in_rac"})
        connect(boxes_[n], &QLineEdit::editingFinished, this, [this, n] { raceLeft(n); });

    // the start: the boxes as the summary row holds them, then the first page
    shell::OtherSourcesForm& b = logic_.boxes();
    // The race-horse boxes must be filled from logic_ before any summary or action can run, since
    // toBoxes copies them back and empty boxes would wipe the loaded figures.
    boxes_["vin_race_ho"]->setText(q(b.vin_race_ho));
    boxes_["vus57_race"]->setText(q(b.vus57_race));
    boxes_["vnet_in_rac"]->setText(rupees(b.vnet_in_rac));
    showTotals();
    showSummary();
    // page_ is already 0 here, so this call does not run the summary step; the window opens on the
    // figures as loaded.
    activatePage(0);
}

// Gives nullptr for an unknown name. The window's own code uses the result without a test, so the
// names there must match those passed to addBox.
QLineEdit* OtSourcesForm::box(const char* name) const {
    auto it = boxes_.find(name);
    return it == boxes_.end() ? nullptr : it->second;
}
QPushButton* OtSourcesForm::button(const char* name) const {
    auto it = buttons_.find(name);
    return it == buttons_.end() ? nullptr : it->second;
}
QLabel* OtSourcesForm::strip(const char* caption) const {
    auto it = strip_.find(caption);
    return it == strip_.end() ? nullptr : it->second;
}

// The kind is a list position counted from 1. On the hire page the combo is empty and its index is
// -1, so the kind comes out as 0. Winnings carry their amount in `net`, with `amount` left empty.
OtEntry OtSourcesForm::entry() const {
    OtEntry e;
    e.particulars = text(box("vcompany"));
    e.kind = kind_->currentIndex() + 1;
    e.amount = text(box("vamount"));
    e.tds = text(box("vtds"));
    e.all_exp = text(box("vall_exp"));
    e.net = text(box("vvnet_income"));
    e.hire = text(box("vrentmt"));
    e.hiretds = text(box("vrenttds"));
    e.depreciation = text(box("vretdepri"));
    return e;
}

// Has to run before each call that leads to the summary step. The income and the deduction go over
// as text, the net as a number.
void OtSourcesForm::toBoxes() {
    shell::OtherSourcesForm& b = logic_.boxes();
    b.vin_race_ho = text(box("vin_race_ho"));
    b.vus57_race = text(box("vus57_race"));
    b.vnet_in_rac = shell::sval1(text(box("vnet_in_rac")));
}

// Displays what logic_ holds and calculates nothing. The strip's Races figure is the net from the
// race-horse page, vnet_in_rac, and not the summary's vnet_in_race.
void OtSourcesForm::showSummary() {
    const shell::OtherSourcesForm& b = logic_.boxes();
    box("vtotal")->setText(rupees(b.vtotal));
    box("vnet_in_winnings")->setText(rupees(b.vnet_in_winnings));
    box("vnet_in_race")->setText(rupees(b.vnet_in_race));
    box("vcy_l_adj_o")->setText(rupees(b.vcy_l_adj_o));
    box("vloss_raceh")->setText(rupees(b.vloss_raceh));
    box("vloss_other")->setText(rupees(b.vloss_other));
    box("vchg_income")->setText(rupees(b.vchg_income));
    strip("Races")->setText(q(shell::sval2(b.vnet_in_rac)));
}

// Copies in, calculates, then shows, in that order. The display is refreshed even when the guarded
// call fails, so it follows whatever logic_ holds at that point.
void OtSourcesForm::summary() {
    toBoxes();
    ui::guarded([&] { logic_.summary(); });
    showSummary();
}

void OtSourcesForm::showTotals() {
    ui::guarded([&] {
        for (int p = 0; p < 5; ++p) {
            const Decimal t = logic_.total(kOtLists[size_t(p)]);
            box(kPages[p].totalBox)->setText(rupees(t));
            strip(kPages[p].strip)->setText(q(shell::sval2(t)));
        }
    });
}

// Refreshes the net and the summary while an item is being typed; the item is not added to its
// list here. The same sum serves every page because clearPanel leaves the unused boxes empty. For
// hire of 80000 with expenses 5000 and depreciation 15000 the net shows 60000.
void OtSourcesForm::netOfEntry() {
    if (page_ == 2) return;   // the amount won is typed into the taxable-income box
    box("vvnet_income")->setText(rupees(entryNet(entry())));
    summary();
}

// Depends on page_, so a page change must set page_ first. The net box is emptied for winnings,
// where the user types into it, and shows 0 elsewhere. Clearing by code emits no editingFinished,
// so no summary runs. The count test covers the hire page, whose kind list is empty.
void OtSourcesForm::clearPanel() {
    for (const char* n : {"vcompany", "vamount", "vtds", "vall_exp", "vrentmt", "vrenttds", "vretdepri"})
        box(n)->clear();
    if (kind_->count() > 0) kind_->setCurrentIndex(0);
    if (page_ == 2) box("vvnet_income")->clear();
    else box("vvnet_income")->setText("0");
}

// Keeps rows_ and the grid lines parallel, because pick uses the grid line as an index into rows_.
// rows_ is emptied before loading, so a failed read leaves an empty grid and not the items of the
// previous list.
void OtSourcesForm::fillGrid() {
    grid_->clearContents();
    rows_.clear();
    if (!listPage()) {
        grid_->setRowCount(0);
        return;
    }
    ui::guarded([&] { rows_ = logic_.rows(list()); });
    grid_->setRowCount(int(rows_.size()));
    auto cell = [&](int r, int c, const QString& s, bool right) {
        auto* it = new QTableWidgetItem(s);
        if (right) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The grid takes ownership of the item and deletes it when the cell is cleared or
        // replaced.
        grid_->setItem(r, c, it);
    };
    for (int r = 0; r < int(rows_.size()); ++r) {
        const OtRow& o = rows_[size_t(r)];
        cell(r, 0, q(o.payer), false);
        // The column order of each case has to agree with the headings activatePage sets for that
        // page. The Type column shows the kind as stored, not its position in the list.
        switch (list()) {
            case OtList::Rentals:
                cell(r, 1, rupees(o.amount), true);
                cell(r, 2, rupees(o.tds), true);
                cell(r, 3, rupees(o.depriciati), true);
                cell(r, 4, rupees(o.all_exp), true);
                cell(r, 5, rupees(o.net_income), true);
                break;
            // Columns 2 and 4 get no items, matching their blank headings, and the amount won
            // stands in the taxable-income column.
            case OtList::Winnings:
                cell(r, 1, QString::number(o.kind), true);
                cell(r, 3, rupees(o.tds), true);
                cell(r, 5, rupees(o.amount), true);
                break;
            default:
                cell(r, 1, QString::number(o.kind), true);
                cell(r, 2, rupees(o.amount), true);
                cell(r, 3, rupees(o.tds), true);
                cell(r, 4, rupees(o.all_exp), true);
                cell(r, 5, rupees(o.net_income), true);
        }
    }
}

// Switches the shared panel and grid to another list. page_ is set first because list(),
// clearPanel and fillGrid all depend on it. Any pick is dropped, so that Modify or Delete cannot
// apply a record number from one table to another.
void OtSourcesForm::activatePage(int page) {
    const int before = page_;
    page_ = page;
    // a pick belongs to the list it was made in
    pickedRecno_ = 0;
    pickedSlno_ = 0;
    button("cmdsubmit")->setEnabled(true);
    heading_->setText(kPages[page].heading);
    // Coming back to the first page from another one runs the summary step again.
    if (page == 0 && before != 0) summary();
    for (int p = 0; p < 5; ++p) {
        box(kPages[p].totalBox)->setVisible(p == page);
        labels_[kPages[p].totalBox]->setVisible(p == page);
    }
    // The race-horse page stops here, as page 5 has no entry in kOtLists and list() would read
    // past the array. rows_ keeps the previous list, which is why pick tests listPage().
    const bool race = page == 5;
    entryPanel_->setVisible(!race);
    grid_->setVisible(!race);
    racePanel_->setVisible(race);
    if (race) {
        box("vin_race_ho")->setFocus();
        return;
    }
    QStringList headers = kHeaders;
    if (page == 2) headers = {"Particulars", "Type", "", "TDS", "", "Taxable Income"};
    if (page == 3) headers = {"Particulars", "Gross Amount", "TDS", "Depreciation", "Allowable Expenses", "Taxable Income"};
    grid_->setHorizontalHeaderLabels(headers);
    const bool hire = page == 3, winnings = page == 2;
    for (const char* n : {"vamount", "vtds"}) {
        box(n)->setVisible(!hire && !(winnings && std::string_view(n) == "vamount"));
        // isVisibleTo answers for the time when the window is shown. Plain isVisible would be
        // false during construction and would hide the labels.
        labels_[n]->setVisible(box(n)->isVisibleTo(this));
    }
    box("vall_exp")->setVisible(!winnings);
    labels_["vall_exp"]->setVisible(!winnings);
    for (const char* n : {"vrentmt", "vrenttds", "vretdepri"}) {
        box(n)->setVisible(hire);
        labels_[n]->setVisible(hire);
    }
    kind_->setVisible(!hire);
    kindLabel_->setVisible(!hire);
    // Winnings have no separate gross amount box, so the amount won is typed here; on the other
    // pages the box is skipped when tabbing.
    box("vvnet_income")->setReadOnly(!winnings);
    box("vvnet_income")->setFocusPolicy(winnings ? Qt::StrongFocus : Qt::NoFocus);
    kind_->clear();
    for (const std::string& k : otKinds(list())) kind_->addItem(q(k));
    clearPanel();
    // Has to follow clearPanel, which puts the kind back to the first entry. The position counts
    // from 1 and the combo from 0, so position 6 on the interest page becomes index 5.
    if (!hire) kind_->setCurrentIndex(otKindOnActivation(list()) - 1);
    fillGrid();
    box("vcompany")->setFocus();
}

// Loads a stored item for Modify or Delete. Add is disabled meanwhile, so the picked item is not
// stored a second time by mistake. The net shown is the stored one, since setting texts from code
// does not trigger netOfEntry.
void OtSourcesForm::pick(int row) {
    if (!listPage() || row < 0 || row >= int(rows_.size())) return;
    const OtRow& o = rows_[size_t(row)];
    button("cmdsubmit")->setEnabled(false);
    pickedRecno_ = o.recno;
    pickedSlno_ = o.slno;
    // Turns the stored kind back into a list position. Bank deposits are stored as 9 with an
    // offset of 3, which gives position 6 and combo index 5. A kind outside the list leaves the
    // first entry chosen.
    const int kindPos = o.kind - otList(list()).kindOffset;
    clearPanel();
    box("vcompany")->setText(q(o.payer));
    if (kind_->count() > 0 && kindPos >= 1 && kindPos <= kind_->count()) kind_->setCurrentIndex(kindPos - 1);
    switch (list()) {
        case OtList::Winnings:
            box("vtds")->setText(rupees(o.tds));
            box("vvnet_income")->setText(rupees(o.amount));
            break;
        case OtList::Rentals:
            box("vrentmt")->setText(rupees(o.amount));
            box("vrenttds")->setText(rupees(o.tds));
            box("vretdepri")->setText(rupees(o.depriciati));
            box("vall_exp")->setText(rupees(o.all_exp));
            box("vvnet_income")->setText(rupees(o.net_income));
            break;
        default:
            box("vamount")->setText(rupees(o.amount));
            box("vtds")->setText(rupees(o.tds));
            box("vall_exp")->setText(rupees(o.all_exp));
            box("vvnet_income")->setText(rupees(o.net_income));
    }
    box("vcompany")->setFocus();
}

// Common end of the three item actions: the panel is emptied and totals, summary and grid are read
// again. The pick is cleared because its record number belongs to the grid as it was before the
// change.
void OtSourcesForm::afterAction() {
    clearPanel();
    showSummary();
    showTotals();
    fillGrid();
    button("cmdsubmit")->setEnabled(true);
    pickedRecno_ = 0;
    pickedSlno_ = 0;
    shell::globals().vot_calcu = Decimal(0);
    box("vcompany")->setFocus();
}

// The box that holds the page's amount.
static const char* amountBoxOf(int page) { return page == 2 ? "vvnet_income" : page == 3 ? "vrentmt" : "vamount"; }

void OtSourcesForm::add() {
    toBoxes();
    std::optional<std::string> refused;
    // When the call fails or the entry is refused, the panel keeps its texts so the user can
    // correct them and try again.
    if (!ui::guarded([&] { refused = logic_.add(list(), entry()); })) return;
    if (refused) {
        say(*refused);
        box(amountBoxOf(page_))->setFocus();
        return;
    }
    afterAction();
}

void OtSourcesForm::modify() {
    toBoxes();
    std::optional<std::string> refused;
    if (!ui::guarded([&] { refused = logic_.modify(list(), pickedRecno_, entry()); })) return;
    // A missing amount leaves the panel and the pick as they are, ready for correction. The other
    // refusal, no row picked, falls through to the common end, which clears the panel after the
    // message. The comparison is by text, as *refused is a std::string.
    if (refused && *refused == kEnterAmount) {
        say(*refused);
        box(amountBoxOf(page_))->setFocus();
        return;
    }
    if (refused) say(*refused);
    afterAction();
}

// The common end runs after a refusal as well, so the panel and the pick are cleared either way
// and the grid shows what is stored.
void OtSourcesForm::remove() {
    toBoxes();
    std::optional<std::string> refused;
    ui::guarded([&] { refused = logic_.remove(list(), pickedRecno_); });
    if (refused) say(*refused);
    afterAction();
}

// Drops the entry and the pick without touching stored items or the summary. Setting the current
// cell marks the first row but does not pick it, because picking hangs on cellClicked.
void OtSourcesForm::cancel() {
    clearPanel();
    button("cmdsubmit")->setEnabled(true);
    pickedRecno_ = 0;
    pickedSlno_ = 0;
    shell::globals().vot_calcu = Decimal(0);
    grid_->setFocus();
    if (grid_->rowCount() > 0) grid_->setCurrentCell(0, 0);
}

// Leaving the income or the deduction recomputes the net and replaces a net typed by hand; leaving
// the net box keeps what was typed. Income 20000 with a deduction of 26000 gives -6000. The
// summary step follows in both cases.
void OtSourcesForm::raceLeft(const char* name) {
    const std::string n = name;
    if (n != "vnet_in_rac") {
        const Decimal net = shell::sval1(text(box("vin_race_ho"))) - shell::sval1(text(box("vus57_race")));
        box("vnet_in_rac")->setText(rupees(net));
    }
    summary();
}

// Sends the user back to the particulars when the page's amount box is entered while they are
// blank: vrentmt on the hire page, vamount elsewhere. Winnings have neither box in view, so no
// reminder comes there. The event is passed on in every case.
bool OtSourcesForm::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::FocusIn && userFocus(e) && box("vcompany")->text().trimmed().isEmpty()) {
        if ((watched == box("vamount") && page_ != 3) || (watched == box("vrentmt") && page_ == 3)) {
            say(kEnterParticulars);
            box("vcompany")->setFocus();
        }
    }
    return QWidget::eventFilter(watched, e);
}

// closing_ is set before the work starts, so a further close event does not store the deductions
// and compute the tax a second time. If the close step fails, the messages stay empty and the
// window still closes.
void OtSourcesForm::closeEvent(QCloseEvent* e) {
    if (!closing_) {
        closing_ = true;
        std::vector<std::string> messages;
        ui::guarded([&] { messages = logic_.close(shell::globals().xstatus); });
        giveBackSalaryForm(shell::globals().ot_sources, this, messages);
    }
    e->accept();
}

// The same global, ot_sources, is handed to openFor here and to giveBackSalaryForm on closing, so
// the two places must keep naming the same one.
OtSourcesForm* openOtSources() {
    shell::globals().vot_calcu = Decimal(0);
    return openFor<OtSourcesForm, OtherSources>(shell::globals().ot_sources);
}

void registerOtherSourcesOpeners() {
    shell::registerOpener("ot_sources", [] { openOtSources(); });
}

}  // namespace tav::incomeheads
