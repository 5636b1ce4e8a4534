/*
 * Puts the company form on screen as a Qt window: it reads the boxes into a CompanyFields, passes
 * that to the widget-free form functions, writes back what they changed and moves the focus to the
 * box they name. The constructor packs the tables, then builds, fills, wires and loads the form,
 * in that order. After that, focus changes drive the work: leaving a box, entering certain boxes
 * and reaching the Save button each run their checks. A save that is not refused closes the
 * window, and closeEvent runs the closing steps. Mode and year are taken from the globals once, at
 * construction, so callers set `xchoice` and `xccode` first. The opening functions share one
 * pointer and bring an existing form forward instead of making a second.
 */
#include "company/companyform_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

#include "company/companysave.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/strings/strings.h"
#include "platform/ui/boxes.h"
#include "platform/ui/focuscheck.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/tablemodel.h"
#include "platform/ui/text.h"
#include "platform/ui/windows.h"
#include "schema/company_lists.h"
#include "shell/companylock.h"
#include "shell/globals.h"
#include "shell/mainmenu.h"
#include "shell/openers.h"
#include "shell/textreport.h"

namespace tav::company {

using namespace companyform;

namespace {

// The order matters: index 0 is read as yes for the address-change lists, and positions 1 and 2
// match kGstYes and kGstNo.
const QStringList kYesNo = {QStringLiteral("Y - Yes"), QStringLiteral("N - No")};

// The ministry list of the application folder in its stored order; the shipped
// list when the table cannot be read.
QStringList ministryNames() {
    // The ministry is kept as a position in this list, so sorting or filtering the names would
    // make a stored number point at another ministry.
    QStringList names;
    try {
        const std::string path = paths::join({appFolder(), "ministry"});
        if (dbf::Table::exists(path)) {
            const dbf::Table t = dbf::Table::open(path);
            t.forEach([&](const dbf::RecordView& r) { names << ui::fromCp1252(r.text("name")); });
        }
    } catch (const dbf::DbfError&) {
        // An error may come halfway through the rows. Dropping the names read so far lets the
        // fallback below replace the whole list instead of leaving a short one.
        names.clear();
    }
    // A table that is absent or has no rows ends here too, not only one that failed to open.
    if (names.isEmpty())
        for (const auto& m : schema::ministries) names << QString::fromLatin1(m.name.data(), qsizetype(m.name.size()));
    return names;
}

QString statusText(Box b) {
    switch (b) {
        case Box::vccode: return QStringLiteral("Enter Code Minimum 5 Characters, Press F1 for existing code");
        case Box::vcname: return QStringLiteral("Enter Name of Company");
        case Box::userid: return QStringLiteral("Enter CPC USER ID");
        case Box::password: return QStringLiteral("Enter CPC Password");
        case Box::cmdCancel: return QStringLiteral("Cancel working");
        default: return {};
    }
}

// Focus lost to another window or to a popup does not count as leaving a box. Without this,
// switching applications or opening a context menu would run the leaving rules, and a message box
// shown by a check could set off the same check again.
bool isWindowChange(Qt::FocusReason r) { return r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason; }

// A list position (1-based, 0: no choice) and the combo's index.
int positionOf(const QComboBox* c) { return c->currentIndex() + 1; }
// The inverse of positionOf: position 3 selects index 2. Position 0, or one beyond the end of the
// list, selects index -1, which shows no choice.
void choose(QComboBox* c, int position) { c->setCurrentIndex(position >= 1 && position <= c->count() ? position - 1 : -1); }

// The window deletes itself on closing, which turns this QPointer null, so the next request builds
// a fresh form with the globals of that moment.
QPointer<CompanyForm>& openForm() {
    static QPointer<CompanyForm> form;
    return form;
}

}  // namespace

CompanyForm::CompanyForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    const shell::Globals& g = shell::globals();
    // Any value of `xchoice` other than Modify or Delete means New. This keeps mode_ within 1 to
    // 3, which the caption lookup in load() relies on.
    mode_ = g.xchoice == kModeModify || g.xchoice == kModeDelete ? g.xchoice : kModeNew;
    year_ = g.xyear;
    setObjectName(QStringLiteral("ncomp"));
    setAttribute(Qt::WA_DeleteOnClose);

    // The tables are packed before load() reads the company's rows. The lists are filled before
    // wire() connects their signals, so adding items does not run the category and GST slots.
    prepareCompanyTables(ui::boxes());
    build();
    fillLists();
    wire();
    load();
}

// The status line follows the focus; the boxes it reads go before the form's own
// QObject part, so it stops listening first.
CompanyForm::~CompanyForm() { disconnect(qApp, nullptr, this, nullptr); }

// Gives nullptr for a box not yet built. The typed lookups below also give nullptr when the box is
// of the other kind, for example lineEdit() asked for a list.
QWidget* CompanyForm::widget(Box box) const {
    auto it = widgets_.find(box);
    return it == widgets_.end() ? nullptr : it->second;
}
QLineEdit* CompanyForm::lineEdit(Box box) const { return qobject_cast<QLineEdit*>(widget(box)); }
QComboBox* CompanyForm::list(Box box) const { return qobject_cast<QComboBox*>(widget(box)); }

// The reverse lookup, used by the event filter and the status line. The grid is not in the map, so
// it yields no box.
std::optional<Box> CompanyForm::boxOf(const QObject* w) const {
    for (const auto& [box, widget] : widgets_)
        if (widget == w) return box;
    return std::nullopt;
}

// Each box made here is entered in widgets_, which the rest of the form works through. A box
// listed in textBoxes() has to be made with `line`, because fields() and setFields() use the line
// edit without testing for null.
void CompanyForm::build() {
    auto line = [this](Box b) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(boxName(b)));
        e->setMaxLength(boxLimit(b));
        widgets_[b] = e;
        return e;
    };
    auto combo = [this](Box b) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(boxName(b)));
        widgets_[b] = c;
        return c;
    };
    // three label-and-box pairs a row; `span` pairs wide. The boxes are made in the
    // order the focus goes through them: the PIN comes before the state list, whose
    // check asks for a PIN already typed.
    auto row = [this](QGridLayout* grid, int r, int col, const char* caption, QWidget* w, int span = 1) {
        // A pair takes two grid columns, label then box. With col 1 and span 2 the label sits in
        // column 2 and the box covers columns 3 to 5 (span * 2 - 1 = 3).
        grid->addWidget(new QLabel(QString::fromLatin1(caption), this), r, col * 2);
        grid->addWidget(w, r, col * 2 + 1, 1, span * 2 - 1);
    };
    auto digits = [](QLineEdit* e, int n) {
        // The lower bound of 0 keeps an empty or partly typed number acceptable to the validator,
        // so the user can leave the box; a PIN is limited to 6 digits here, not required to have
        // 6.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(n)), e));
    };

    auto* deductor = new QGroupBox(this);
    auto* d = new QGridLayout(deductor);
    QLineEdit* code = line(Box::vccode);
    code->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9]{0,5}")), code));
    row(d, 0, 0, "Code", code);
    row(d, 0, 1, "Company Name", line(Box::vcname), 2);
    row(d, 1, 0, "Address", line(Box::vcadd1));
    row(d, 1, 1, "", line(Box::vcadd2));
    row(d, 1, 2, "", line(Box::vcadd3));
    row(d, 2, 0, "", line(Box::vcadd4));
    row(d, 2, 1, "City", line(Box::vccity));
    QLineEdit* pin = line(Box::vcpin);
    digits(pin, 6);
    row(d, 2, 2, "Pin Code", pin);
    row(d, 3, 0, "State", combo(Box::vcstate));
    row(d, 3, 1, "STD Code", line(Box::vcfax));
    row(d, 3, 2, "Telephone  No.", line(Box::vcctele));
    row(d, 4, 0, "E-mail", line(Box::Text5), 2);
    row(d, 4, 2, "Address change", combo(Box::vcaddchange));
    row(d, 5, 0, "T A N", line(Box::vtan_no));
    row(d, 5, 1, "TAN Ward/Circle", line(Box::vtds_circle));
    row(d, 5, 2, "P A N", line(Box::vcpan_no));
    row(d, 6, 0, "Ward/Circle", line(Box::vccircle));
    row(d, 6, 1, "A O code", line(Box::vaocode));
    row(d, 6, 2, "Category", combo(Box::vcat));
    row(d, 7, 0, "PAO Code", line(Box::paocode));
    row(d, 7, 1, "DDO Code", line(Box::ddocode));
    row(d, 7, 2, "Ministry Name", combo(Box::min));
    row(d, 8, 0, "Ministry Name Other", line(Box::min_oth));
    row(d, 8, 1, "PAO Reg No", line(Box::paoreg));
    row(d, 8, 2, "DDO Registration No", line(Box::ddoreg));
    row(d, 9, 0, "AIN Reg No", line(Box::ainreg));
    row(d, 9, 1, "G S T Applicable", combo(Box::gst));
    row(d, 9, 2, "G S T N No", line(Box::gstn));
    row(d, 10, 0, "CPC UserID", line(Box::userid));
    QLineEdit* pw = line(Box::password);
    row(d, 10, 1, "CPC Password", pw);
    QLineEdit* itpw = line(Box::itpassword);
    row(d, 10, 2, "IT Password", itpw);
    for (QLineEdit* e : {pw, itpw}) {
        e->setEchoMode(QLineEdit::Password);
        e->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    }

    // The second group repeats the order rule of the first: the person's PIN is made before the
    // person's state list.
    auto* person = new QGroupBox(QStringLiteral("Person responsible for deducting tax"), this);
    auto* p = new QGridLayout(person);
    row(p, 0, 0, "Person responsible for deducting tax Name", line(Box::vc_r_person), 2);
    row(p, 0, 2, "Father's name", line(Box::vc_r_son));
    row(p, 1, 0, "Designation", line(Box::vc_r_design));
    row(p, 1, 1, "Address", line(Box::vc_r_ad11));
    row(p, 1, 2, "", line(Box::vc_r_ad12));
    row(p, 2, 0, "", line(Box::vc_r_ad13));
    row(p, 2, 1, "", line(Box::vc_r_ad14));
    QLineEdit* rpin = line(Box::vc_r_pin);
    digits(rpin, 6);
    row(p, 2, 2, "Pin Code", rpin);
    row(p, 3, 0, "State", combo(Box::vc_r_state));
    row(p, 3, 1, "STD Code", line(Box::vc_r_fax));
    row(p, 3, 2, "Mobile No.", line(Box::vc_r_tele));
    row(p, 4, 0, "PAN", line(Box::vc_r_pan));
    row(p, 4, 1, "Address change", combo(Box::vc_r_adchan));
    for (QLineEdit* e : findChildren<QLineEdit*>()) ui::fitToField(e);

    save_ = new QPushButton(QStringLiteral("Save"), this);
    save_->setObjectName(QStringLiteral("Command1"));
    // The buttons go into the map as well, so that a check can name them as a focus target and the
    // status line can find the text for Cancel.
    widgets_[Box::Command1] = save_;
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cmdCancel"));
    widgets_[Box::cmdCancel] = cancel_;
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save_);
    buttons->addWidget(cancel_);

    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("Grid1"));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->horizontalHeader()->setStretchLastSection(true);
    // The grid handles keys itself while it has the focus, so Escape is caught by the filter
    // before the grid sees it.
    grid_->installEventFilter(this);
    grid_->hide();

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    status_->setFrameShape(QFrame::StyledPanel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(deductor);
    layout->addWidget(grid_);
    layout->addWidget(person);
    layout->addLayout(buttons);
    layout->addWidget(status_);
}

// Filling an empty combo selects its first entry, so the defaults are set afterwards. The
// ministry, for example, would otherwise stand at position 1 instead of 0, no choice.
void CompanyForm::fillLists() {
    QStringList states;
    for (const auto& s : schema::states) states << QString::fromLatin1(s.name.data(), qsizetype(s.name.size()));
    QStringList categories;
    for (const auto& c : schema::deductorCategories)
        categories << QString::fromLatin1(c.text.data(), qsizetype(c.text.size()));
    list(Box::vcstate)->addItems(states);
    list(Box::vc_r_state)->addItems(states);
    list(Box::vcat)->addItems(categories);
    list(Box::min)->addItems(ministryNames());
    for (Box b : {Box::vcaddchange, Box::vc_r_adchan, Box::gst}) list(b)->addItems(kYesNo);

    loading_ = true;
    setFields(CompanyFields{});
    choose(list(Box::min), 0);
    loading_ = false;
}

// In New mode the boxes keep the defaults from fillLists() and the code can be typed. In the other
// modes the code comes from `xccode` and its box is disabled, so the row being changed or deleted
// stays the one that was chosen.
void CompanyForm::load() {
    const shell::Globals& g = shell::globals();
    static const char* const kCaptions[] = {"New Company", "Modify Company", "Delete Company"};
    setWindowTitle(QString::fromLatin1(kCaptions[mode_ - 1]));
    QLineEdit* code = lineEdit(Box::vccode);
    if (mode_ == kModeNew) {
        code->setEnabled(true);
        cancel_->show();
    } else {
        cancel_->hide();
        code->setEnabled(false);
        if (mode_ == kModeDelete) save_->setText(QStringLiteral("Delete"));
        // Setting the lists emits their change signals. The flag makes onCategory and onGst return
        // at once, so loading a government deductor does not pull the focus to "PAO Code" and
        // loading a GST answer does not alter the loaded GSTN.
        loading_ = true;
        const LoadedCompany loaded = loadCompany(g.xccode, year_);
        if (!loaded.found) {
            shell::messes("This code does not exist !");
            // After the message the form stays open, showing the requested code and the default
            // values.
            CompanyFields empty;
            empty.code = g.xccode;
            setFields(empty);
        } else {
            setFields(loaded.fields);
        }
        loading_ = false;
    }

    try {
        gridModel_ = new ui::TableModel(paths::join({appFolder(), "complist"}),
                                        {{"ccode", QStringLiteral("Code")}, {"cname", QStringLiteral("Name")}}, {}, {},
                                        this);
        grid_->setModel(gridModel_);
    } catch (const std::exception&) {
        // The list of companies is only an aid for picking a code, so the form opens without it;
        // showCompanyList() tests for the null model.
        gridModel_ = nullptr;
    }
    // The slots were held back during loading, so the boxes that depend on the category and the
    // GST answer are enabled or disabled here.
    followCategory();
    followGst();
    // The code box is disabled outside New mode and could not take the focus, so the name box gets
    // it.
    focusLater(mode_ == kModeNew ? widget(Box::vccode) : widget(Box::vcname));
}

// A snapshot of the whole form. The form functions work on this copy, and their changes reach the
// screen only through setFields().
CompanyFields CompanyForm::fields() const {
    CompanyFields f;
    for (Box b : textBoxes()) *textOf(f, b) = ui::toCp1252(lineEdit(b)->text());
    f.state = positionOf(list(Box::vcstate));
    f.personState = positionOf(list(Box::vc_r_state));
    f.category = positionOf(list(Box::vcat));
    f.ministry = positionOf(list(Box::min));
    f.gst = positionOf(list(Box::gst));
    // Index 0 is "Y - Yes". A list without a choice has index -1 and therefore counts as no.
    f.addressChanged = list(Box::vcaddchange)->currentIndex() == 0;
    f.personAddressChanged = list(Box::vc_r_adchan)->currentIndex() == 0;
    return f;
}

// Writes only what differs. Boxes that did not change keep their cursor and undo history when the
// whole form is written back after leaving one box, and lists that did not change emit no signal.
void CompanyForm::setFields(const CompanyFields& f) {
    for (Box b : textBoxes()) {
        const QString text = ui::fromCp1252(*textOf(f, b));
        QLineEdit* e = lineEdit(b);
        if (e->text() != text) e->setText(text);
    }
    auto set = [](QComboBox* c, int position) {
        if (positionOf(c) != position) choose(c, position);
    };
    set(list(Box::vcstate), f.state);
    set(list(Box::vc_r_state), f.personState);
    set(list(Box::vcat), f.category);
    set(list(Box::min), f.ministry);
    set(list(Box::gst), f.gst);
    set(list(Box::vcaddchange), f.addressChanged ? 1 : 2);
    set(list(Box::vc_r_adchan), f.personAddressChanged ? 1 : 2);
}

// Connects the three kinds of focus work: leaving a box through the event filter, entering one
// through focus checks, and the status line through the application's focus signal.
void CompanyForm::wire() {
    // leaving a box
    for (const auto& [box, w] : widgets_)
        if (qobject_cast<QLineEdit*>(w) || box == Box::gst) w->installEventFilter(this);

    connect(list(Box::vcat), &QComboBox::currentIndexChanged, this, &CompanyForm::onCategory);
    connect(list(Box::gst), &QComboBox::currentIndexChanged, this, &CompanyForm::onGst);

    // entering a box: what must stand before it
    for (Box b : {Box::vcname, Box::vcadd1, Box::vcstate, Box::vc_r_state}) {
        // The check returns the box the focus has to go back to, or nullptr when the user may
        // stay.
        ui::onFocusCheck(widget(b), [this, b]() -> QWidget* {
            const std::optional<Box> back = enterBox(b, fields(), mode_, year_, ui::boxes());
            return back ? widget(*back) : nullptr;
        });
    }
    // The save check runs when the button receives the focus, before any press, and sees the
    // values as they stand at that moment.
    ui::onFocusCheck(save_, [this]() -> QWidget* {
        const SaveCheck c = checkBeforeSave(fields(), mode_, year_, ui::boxes());
        return c.focus ? widget(*c.focus) : nullptr;
    });
    ui::connectChecked(save_, [this] { onSave(); });
    connect(cancel_, &QPushButton::clicked, this, &CompanyForm::onCancel);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { updateStatus(now); });
}

// A leaving event is noted but passed on, since the line edit still needs it for its own work. The
// two keys handled here return true, so the box or grid does not act on them as well.
bool CompanyForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        const auto* fe = static_cast<QFocusEvent*>(event);
        // closed_ is tested because hiding the window also takes the focus from a box, and no
        // format message should appear once closing has begun.
        if (!isWindowChange(fe->reason()) && !closed_)
            if (auto box = boxOf(watched)) onLeave(*box);
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (watched == widget(Box::vccode) && key == Qt::Key_F1) {
            showCompanyList();
            return true;
        }
        if (watched == grid_ && key == Qt::Key_Escape && mode_ == kModeNew) {
            hideCompanyList();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Catches Escape when the company list is open but the focus is on another widget that lets the
// key through to the form.
void CompanyForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && mode_ == kModeNew && grid_->isVisible()) {
        hideCompanyList();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Leaving one box may change others, such as the person's address lines, so the whole form is
// written back and not just this box.
void CompanyForm::onLeave(Box box) {
    CompanyFields f = fields();
    const std::optional<Box> back = leaveBox(box, f, ui::boxes());
    setFields(f);
    if (box == Box::gst) followGst();
    // The focus is still moving to the next widget while FocusOut is handled, so sending it back
    // has to wait until that move is over.
    if (back) focusLater(widget(*back));
}

// The slot receives an index and the form functions count from 1, so index 2 is category 3, which
// enables the government boxes; index -1 becomes 0, no choice.
void CompanyForm::onCategory(int index) {
    if (loading_) return;
    CompanyFields f = fields();
    const std::optional<Box> next = chooseCategory(index + 1, f);
    // The boxes are enabled before the focus is requested, because a disabled widget cannot take
    // it.
    followCategory();
    if (next) focusLater(widget(*next));
}

// By the time this runs the list already stands at the new answer, so setFields() finds it
// unchanged and does not start this slot again.
void CompanyForm::onGst(int index) {
    if (loading_) return;
    CompanyFields f = fields();
    chooseGst(index + 1, f);
    setFields(f);
    followGst();
}

void CompanyForm::followCategory() {
    const bool on = governmentBoxesEnabled(positionOf(list(Box::vcat)));
    for (Box b : governmentBoxes()) widget(b)->setEnabled(on);
}

void CompanyForm::followGst() { widget(Box::gstn)->setEnabled(gstnEnabled(positionOf(list(Box::gst)))); }

// Starts from Refused, so the form stays open with its contents unless a save routine reports
// otherwise. Any other result closes the window, and the closing steps then run in closeEvent.
void CompanyForm::onSave() {
    const CompanyFields f = fields();
    SaveResult result = SaveResult::Refused;
    switch (mode_) {
        case kModeNew: result = createCompany(f, year_, ui::boxes()); break;
        case kModeModify: result = modifyCompany(f, year_, ui::boxes()); break;
        case kModeDelete: result = deleteCompany(f.code, year_, ui::boxes()); break;
    }
    if (result != SaveResult::Refused) close();
}

// Cancel empties the boxes but does not close the window. Its button is shown only in New mode,
// where the code box is enabled and can take the focus.
void CompanyForm::onCancel() {
    CompanyFields f = fields();
    clearTexts(f);
    setFields(f);
    focusLater(widget(Box::vccode));
}

void CompanyForm::showCompanyList() {
    if (gridModel_) {
        try {
            // Read again each time the list is shown, so that it reflects the table as it is now
            // and not as it was when the form opened.
            gridModel_->refresh();
        } catch (const dbf::DbfError&) {
            // no list of companies yet: the grid stays empty
        }
    }
    grid_->show();
}

void CompanyForm::hideCompanyList() {
    grid_->hide();
    focusLater(widget(Box::vccode));
}

// A zero timer runs once the current event has been handled. The target is held by QPointer and
// the timer belongs to the form, so closing the form in between leaves nothing to run; a null
// widget is ignored.
void CompanyForm::focusLater(QWidget* w) {
    QPointer<QWidget> target(w);
    QTimer::singleShot(0, this, [target] {
        if (target) target->setFocus(Qt::OtherFocusReason);
    });
}

// Focus going to another window, or nowhere, leaves the last text standing. Within the form, a
// widget without a text of its own clears the line.
void CompanyForm::updateStatus(QWidget* now) {
    if (!now || now->window() != this) return;
    const std::optional<Box> box = boxOf(now);
    status_->setText(box ? statusText(*box) : QString());
}

// Runs one of two sets of closing steps, and only once. The sign-in case sets closed_ and so skips
// the ordinary steps, which would leave no company open.
void CompanyForm::closeEvent(QCloseEvent* event) {
    if (!closed_ && keepOpen_) {
        closed_ = true;
        closeSignInForm(ui::boxes());
        if (QMainWindow* main = shell::mainWindow()) shell::refreshMainMenu(main);
    }
    if (!closed_) {
        // Set before the steps run, so a focus change or a further close event caused by their
        // messages does not start leaving rules or the steps a second time.
        closed_ = true;
        closeCompanyForm(mode_, ui::boxes());
        if (QMainWindow* main = shell::mainWindow()) {
            // The caption and the menu are renewed after the closing steps, since those have by
            // then cleared the open company from the globals.
            main->setWindowTitle(QString::fromStdString(noCompanyCaption(shell::globals().xyear)));
            shell::refreshMainMenu(main);
        }
    }
    // Closing is not refused here, whatever the steps above reported.
    event->accept();
}

// Returns nullptr when the company cannot be written from this copy. If a form is already open it
// is only brought forward: it keeps its own mode and company, even when the globals have changed
// since.
CompanyForm* showCompanyFormWindow() {
    QPointer<CompanyForm>& form = openForm();
    const shell::Globals& g = shell::globals();
    // a company another running copy holds is modified or deleted only there
    if (!form && (g.xchoice == kModeModify || g.xchoice == kModeDelete) &&
        !shell::companyWritableHere(g.xccode, ui::boxes()))
        return nullptr;
    if (!form) {
        form = new CompanyForm;
        ui::centreInWorkArea(form);
    }
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}

// Opens the Modify form for the company now open, so that a missing sign-in can be typed without
// closing that company. With no company open it returns nullptr and leaves the globals alone.
CompanyForm* showSignInForm() {
    shell::Globals& g = shell::globals();
    if (strings::trimmed(g.xccode).empty()) return nullptr;
    QPointer<CompanyForm>& form = openForm();
    // a form open in another mode, or for a company to be opened, goes its own way
    if (form && !form->keepsCompanyOpen()) return showCompanyFormWindow();
    // Set before the window is requested, because both the test for another running copy and the
    // form's constructor read it. If no window results, it is put back to 0.
    g.xchoice = kModeModify;
    CompanyForm* shown = showCompanyFormWindow();
    // Marks the form for the sign-in closing steps. This has to be done before the user can close
    // it, or the ordinary steps would run and leave no company open.
    if (shown) shown->keepCompanyOpen();
    else g.xchoice = 0;
    return shown;
}

// Both openers drop the returned window, so a caller going through them does not learn whether a
// form was shown.
void registerCompanyFormOpeners() {
    shell::registerOpener("ncomp", [] { showCompanyFormWindow(); });
    shell::registerOpener("ncomp_signin", [] { showSignInForm(); });
}

}  // namespace tav::company
