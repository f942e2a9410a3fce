/*
 * Edits the system options, the bill numbering rules and the meal periods on one tabbed screen.
 * Controls are found by name, a prefix plus the option's column, so load, shownValues and the save
 * all run over editedOptionColumns. load takes a snapshot of the controls once they are filled,
 * and sbtSaveClick stores only what differs from it, together with the changed numbering rows.
 * Meal periods go another way: each edited cell is written to the database at once. Leaving the
 * screen, by saving or closing, requires the defaults that defaultsChosen checks.
 */
#include "core/screens/UBaseSysOption.h"

#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/logic/Rights.h"
#include "core/logic/SysOptionStore.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/QtPrompter.h"
#include "core/screens/ShowMessage.h"
#include "core/screens/UFunctions.h"
#include "ui_UBaseSysOption.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace core {

namespace {

// Zero-based index in pcOption of the page with the two required defaults. It has to follow the
// order of the tabs in the layout.
constexpr int kBusinessPage = 3;
// CheckPosDefaults uses this one tag for the form and for looking up its rights, so that both
// speak of the same function.
constexpr int kTagOptions = 1001;

// Each name serves three times: as the option's column, after "btn" as its button and after "shp"
// as the frame that shows the colour.
const char* const kSwatches[] = {"DoubleColor", "FooterColor", "FixColor"};

bool isSwatch(const QString& column)
{
    for (const char* s : kSwatches)
        if (column == QLatin1String(s))
            return true;
    return false;
}

int toWindowsColor(const QColor& c)
{
    return windowsColorValue(c.red(), c.green(), c.blue());
}

// The layout is created on the panel itself, so the panel must come from the .ui file without one.
// Qt's parent links own both the layout and the grid.
DataGrid* placeGrid(QWidget* panel, const QString& name)
{
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* grid = new DataGrid(panel);
    grid->setObjectName(name);
    layout->addWidget(grid);
    return grid;
}

// A field the grid does not have is skipped without an error. Without a format the column keeps
// the one it has, while readOnly is written every time and so goes back to false when left out.
void setTitle(DataGrid* grid, const QString& field, const QString& title, bool readOnly = false,
              std::optional<ColumnFormat> format = std::nullopt)
{
    const int c = grid->logicalColumn(field);
    if (c < 0)
        return;
    GridModel::Column col = grid->model()->column(c);
    col.title = title;
    col.readOnly = readOnly;
    if (format) {
        col.format = *format;
        col.baseFormat = *format;
    }
    grid->model()->setColumn(c, col);
}

} // namespace

TFrmBaseSysOption::TFrmBaseSysOption(QWidget* parent)
    : TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseSysOption>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseSysOption"));
    pcOption = ui->pcOption;
    lblNumberHelp = ui->lblNumberHelp;
    sbtSave = ui->sbtSave;
    sbtClose = ui->sbtClose;
    gridNumbering = placeGrid(ui->pnlNumbering, QStringLiteral("gridNumbering"));
    gridShift = placeGrid(ui->pnlShift, QStringLiteral("gridShift"));
    // QLabel has no double-click signal, so the event filter has to catch it.
    lblNumberHelp->installEventFilter(this);

    connect(sbtSave, &QPushButton::clicked, this, &TFrmBaseSysOption::sbtSaveClick);
    connect(sbtClose, &QPushButton::clicked, this, &TFrmBaseSysOption::sbtCloseClick);
    connect(ui->cbOpenBox, &QComboBox::currentIndexChanged, this, &TFrmBaseSysOption::cbOpenBoxChange);
    connect(ui->btnBoxFile, &QToolButton::clicked, this, &TFrmBaseSysOption::btnBoxFileClick);
    connect(ui->btnShiftAdd, &QPushButton::clicked, this, &TFrmBaseSysOption::btnShiftAddClick);
    connect(ui->btnShiftDelete, &QPushButton::clicked, this, &TFrmBaseSysOption::btnShiftDeleteClick);
    // The layout needs a tool button for each swatch name, such as btnFixColor. The name is
    // captured by value because the loop variable is gone when the click comes.
    for (const char* s : kSwatches) {
        const QString column = QString::fromLatin1(s);
        auto* button = findChild<QToolButton*>(QStringLiteral("btn") + column);
        connect(button, &QToolButton::clicked, this, [this, column] { colorClick(column); });
    }
    // Runs for an edited shift cell and saves it straight away, so a shift change stays even if
    // the screen is then closed without saving.
    gridShift->model()->editFilter = [this](int row, int col, const QVariant& v) { return saveShiftCell(row, col, v); };
}

TFrmBaseSysOption::~TFrmBaseSysOption() = default;

void TFrmBaseSysOption::FormShow()
{
    TFrmBase::FormShow();
    m_saved = false;
    guarded([&] { load(); });
    // Stands outside guarded, so the wanted page is opened even when loading failed.
    pcOption->setCurrentIndex(m_startPage);
}

void TFrmBaseSysOption::load()
{
    TZuzOvoPublic& pub = golPub();
    Db& db = pub.db();

    // Both lists must be filled before the option values are set, because setControlValue finds
    // its entry by searching the list.
    ui->cbdisFAAut_ID->clear();
    for (const auto& [key, name] : discountSchemes(db))
        ui->cbdisFAAut_ID->addItem(name, key);
    ui->cbXFAut_ID->clear();
    for (const auto& [key, name] : consumptionTypes(db))
        ui->cbXFAut_ID->addItem(name, key);

    const QVariantHash values = readOptionValues(db);
    for (const OptionColumn& c : editedOptionColumns())
        setControlValue(QString::fromLatin1(c.column), int(c.kind), values.value(QString::fromLatin1(c.column)));
    // The signal comes only when the index changes, so the file field's visibility is set here for
    // the case where it stayed the same.
    cbOpenBoxChange();
    // The snapshot is read back from the controls, not taken from the database values, so that
    // what a control does to a value is no change by the user. If a spin box with a maximum of 99
    // is given 150, it shows 99 here and 99 again at saving.
    m_shownAtOpen = shownValues();

    {
        // The key goes in front of the edited columns; sbtSaveClick needs it to tell which rule a
        // changed row belongs to.
        const QStringList fields = QStringList{QStringLiteral("Aut_ID")} + numberingColumns();
        QList<QVariantList> data;
        for (const Row& r : numberingRules(db)) {
            QVariantList values;
            for (const QString& f : fields)
                values << r.value(f);
            data << values;
        }
        gridNumbering->setRows(fields, data);
    }
    gridNumbering->model()->setEditable(true);
    // From here on only the user's edits mark a row as modified, and only marked rows are saved.
    gridNumbering->model()->clearModified();
    setTitle(gridNumbering, QStringLiteral("BillType"), QStringLiteral("类型"));
    setTitle(gridNumbering, QStringLiteral("BillCaption"), QStringLiteral("名称"), true);
    setTitle(gridNumbering, QStringLiteral("Prex"), QStringLiteral("前缀"));
    for (const auto& [f, t] : {std::pair{"isOperator", "操作员"}, {"isYear", "年份"}, {"isDate", "月日"},
                               {"isPerDate", "过天"}, {"isUse", "编号"}, {"isFD", "分店"}})
        setTitle(gridNumbering, QString::fromLatin1(f), QString::fromUtf8(t), false, ColumnFormat::Check);
    setTitle(gridNumbering, QStringLiteral("iLen"), QStringLiteral("长度"));
    setTitle(gridNumbering, QStringLiteral("LastID"), QStringLiteral("最近号"));
    gridNumbering->view()->setColumnHidden(gridNumbering->logicalColumn(QStringLiteral("Aut_ID")), true);
    gridNumbering->view()->setColumnHidden(gridNumbering->logicalColumn(QStringLiteral("isFD")), true);
    // Each load goes back to the plain mode, in which the bill type is hidden and the caption
    // cannot be edited.
    m_design = false;
    showNumberingMode();

    loadShifts();
    gridNumbering->applyGridOptions(pub.option);
    gridShift->applyGridOptions(pub.option);

    // The editions without rooms by the hour or reservations do not show their settings.
    ui->gbRoomFee->setVisible(pub.verNo != 0);
    // With verNo 0 both groups are hidden; with verNo 2 the room fee stays and only the
    // reservation group goes.
    ui->gbOrderSet->setVisible(pub.verNo != 0 && pub.verNo != 2);
}

void TFrmBaseSysOption::loadShifts()
{
    const Rows rows = mealPeriodRows(golPub().db());
    const QStringList fields{QStringLiteral("Aut_ID"),   QStringLiteral("B_Type"),  QStringLiteral("B_ID"),
                             QStringLiteral("B_Name"),   QStringLiteral("BeginDate"), QStringLiteral("EndDate"),
                             QStringLiteral("OrderDate")};
    // Only the time of day is shown. A null or unreadable value gives an empty cell.
    auto hhmm = [](const Row& r, const QString& f) {
        const QDateTime t = r.isNull(f) ? QDateTime() : parseDbDateTime(r.value(f));
        return t.isValid() ? t.toString(QStringLiteral("HH:mm")) : QString();
    };
    QList<QVariantList> data;
    for (const Row& r : rows)
        data.append({r.value(QStringLiteral("Aut_ID")), r.text(QStringLiteral("B_Type")), r.text(QStringLiteral("B_ID")),
                     r.text(QStringLiteral("B_Name")), hhmm(r, QStringLiteral("BeginDate")),
                     hhmm(r, QStringLiteral("EndDate")), hhmm(r, QStringLiteral("OrderDate"))});
    gridShift->setRows(fields, data);
    gridShift->model()->setEditable(true);
    // The times are already formatted strings, so these columns are plain text and not dates.
    for (const auto& [f, t] : {std::pair{"B_Type", "限制"}, {"B_ID", "编号"}, {"B_Name", "班次"},
                               {"BeginDate", "开始时间"}, {"EndDate", "结束时间"}, {"OrderDate", "预到时间"}})
        setTitle(gridShift, QString::fromLatin1(f), QString::fromUtf8(t), false, ColumnFormat::Text);
    gridShift->setPickList(QStringLiteral("B_Type"), {QStringLiteral("当天"), QStringLiteral("次日")});
    gridShift->view()->setColumnHidden(gridShift->logicalColumn(QStringLiteral("Aut_ID")), true);
    gridShift->view()->setColumnHidden(gridShift->logicalColumn(QStringLiteral("OrderDate")), true);
}

// Edit filter of the shift grid: saves one cell and returns whether the grid should take the typed
// value itself. A failed save returns false, so the typed value is not accepted.
bool TFrmBaseSysOption::saveShiftCell(int row, int col, const QVariant& value)
{
    const QString field = gridShift->model()->column(col).field;
    const qint64 id = gridShift->model()->value(row, QStringLiteral("Aut_ID")).toLongLong();
    QVariant shown = value;
    const bool ok = guarded([&] {
        saveMealPeriod(golPub().db(), id, {{field, value}});
        if (field == QLatin1String("BeginDate") || field == QLatin1String("EndDate"))
            shown = mealPeriodTime(value).toString(QStringLiteral("HH:mm"));
    });
    // Handles a time whose stored form differs from the typed one. If mealPeriodTime reads a typed
    // "9:30" as half past nine, the cell is set to "09:30" here, and returning true would put the
    // typed text over it.
    if (ok && shown != value) {
        gridShift->model()->setValue(row, field, shown);
        return false;   // the cell already shows the time as stored
    }
    return ok;
}

// Applies m_design to the numbering grid: in design mode the bill type column appears and the
// caption can be edited. Call it after every change of the flag and after the grid is filled,
// since load makes the caption read-only first.
void TFrmBaseSysOption::showNumberingMode()
{
    gridNumbering->view()->setColumnHidden(gridNumbering->logicalColumn(QStringLiteral("BillType")), !m_design);
    const int caption = gridNumbering->logicalColumn(QStringLiteral("BillCaption"));
    if (caption >= 0) {
        GridModel::Column c = gridNumbering->model()->column(caption);
        c.readOnly = !m_design;
        gridNumbering->model()->setColumn(caption, c);
    }
}

void TFrmBaseSysOption::lblNumberHelpDblClick()
{
    m_design = !m_design;
    showNumberingMode();
}

bool TFrmBaseSysOption::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lblNumberHelp && event->type() == QEvent::MouseButtonDblClick) {
        lblNumberHelpDblClick();
        return true;
    }
    return TFrmBase::eventFilter(watched, event);
}

void TFrmBaseSysOption::keyPressEvent(QKeyEvent* e)
{
    // Only the bare key saves. Alt+F4 has a modifier and goes on to the base class.
    if (e->key() == Qt::Key_F4 && e->modifiers() == Qt::NoModifier) {
        sbtSaveClick();
        return;
    }
    TFrmBase::keyPressEvent(e);
}

// m_colors holds the value that controlValue later reads; the frame only displays it, so a missing
// frame loses no setting.
void TFrmBaseSysOption::setSwatch(const QString& column, const QColor& c)
{
    m_colors.insert(column, c);
    if (auto* frame = findChild<QFrame*>(QStringLiteral("shp") + column)) {
        QPalette pal = frame->palette();
        pal.setColor(QPalette::Window, c);
        frame->setPalette(pal);
    }
}

void TFrmBaseSysOption::colorClick(const QString& column)
{
    const QColor c = askColor(m_colors.value(column));
    // An invalid colour means that nothing was chosen, and the old one stays.
    if (c.isValid())
        setSwatch(column, c);
}

void TFrmBaseSysOption::cbOpenBoxChange()
{
    // The text must match the combo box entry exactly. Hiding the file field does not clear it, so
    // its path is back when the entry is chosen again.
    const bool program = ui->cbOpenBox->currentText() == QStringLiteral("外部程序");
    ui->edtBoxFile->setVisible(program);
    ui->btnBoxFile->setVisible(program);
}

void TFrmBaseSysOption::btnBoxFileClick()
{
    const QString file = askFile(Prompter::FileMode::Open, ui->edtBoxFile->text(), {}, QStringLiteral("钱箱程序"));
    if (!file.isEmpty())
        ui->edtBoxFile->setText(file);
}

void TFrmBaseSysOption::btnShiftAddClick()
{
    guarded([&] {
        AddMealPeriod(golPub().db());
        loadShifts();
        // Takes the added period to be the last row after reloading. The cursor goes to B_ID
        // because the key column in front is hidden.
        const int last = gridShift->model()->rowCount() - 1;
        if (last >= 0)
            gridShift->view()->setCurrentIndex(gridShift->model()->index(last, gridShift->logicalColumn(QStringLiteral("B_ID"))));
    });
}

void TFrmBaseSysOption::btnShiftDeleteClick()
{
    const int row = gridShift->currentRow();
    if (row < 0)
        return;
    guarded([&] {
        if (!askConfirm(QStringLiteral("是否要删除这个营业班次，请确认！")))
            return;
        deleteMealPeriod(golPub().db(), gridShift->model()->value(row, QStringLiteral("Aut_ID")).toLongLong());
        loadShifts();
    });
}

// Reads one option from its control, the counterpart of setControlValue; both must agree on
// prefixes and value types. Swatches and radio groups are handled first because they have no
// single control named after the column. After that the prefix and the widget class decide
// together: "edt" may be a line or a plain text field, "spn" a whole or a decimal spin box.
QVariant TFrmBaseSysOption::controlValue(const QString& column, int kind) const
{
    if (isSwatch(column))
        return toWindowsColor(m_colors.value(column));
    if (column == QLatin1String("RoomTime") || column == QLatin1String("Skin")) {
        const QString prefix = column == QLatin1String("RoomTime") ? QStringLiteral("rbRoomTime") : QStringLiteral("rbSkin");
        // The number is the rest of the button's name: with rbSkin3 checked the option Skin is 3.
        // With no button checked, Skin falls back to 1 and RoomTime to 0.
        for (auto* rb : findChildren<QRadioButton*>())
            if (rb->objectName().startsWith(prefix) && rb->isChecked())
                return rb->objectName().mid(prefix.size()).toInt();
        return column == QLatin1String("Skin") ? 1 : 0;
    }
    if (auto* cb = findChild<QComboBox*>(QStringLiteral("cb") + column)) {
        // Columns ending in Aut_ID store the key behind the entry, or null when nothing is
        // selected. Other lists store the shown text, or its number for an integer option.
        if (column.endsWith(QLatin1String("Aut_ID")))
            return cb->currentIndex() < 0 ? QVariant() : cb->currentData();
        if (kind == int(OptionKind::Int))
            return cb->currentText().toInt();
        return cb->currentText();
    }
    if (auto* e = findChild<QLineEdit*>(QStringLiteral("edt") + column))
        return e->text();
    if (auto* e = findChild<QPlainTextEdit*>(QStringLiteral("edt") + column))
        return e->toPlainText();
    if (auto* c = findChild<QCheckBox*>(QStringLiteral("chk") + column))
        return c->isChecked() ? 1 : 0;
    if (auto* s = findChild<QSpinBox*>(QStringLiteral("spn") + column))
        return s->value();
    if (auto* s = findChild<QDoubleSpinBox*>(QStringLiteral("spn") + column))
        return QString::number(s->value(), 'f', s->decimals());
    if (auto* d = findChild<QDateEdit*>(QStringLiteral("dt") + column))
        return d->date();
    // A column without a control gives the same empty value in the snapshot and at saving.
    return {};
}

void TFrmBaseSysOption::setControlValue(const QString& column, int kind, const QVariant& v)
{
    if (isSwatch(column)) {
        setSwatch(column, windowsColor(v.toInt(), palette().color(QPalette::Base)));
        return;
    }
    if (column == QLatin1String("RoomTime") || column == QLatin1String("Skin")) {
        const QString prefix = column == QLatin1String("RoomTime") ? QStringLiteral("rbRoomTime") : QStringLiteral("rbSkin");
        // A stored number without a button of its own leaves the group as it is.
        if (auto* rb = findChild<QRadioButton*>(prefix + QString::number(v.toInt())))
            rb->setChecked(true);
        return;
    }
    if (auto* cb = findChild<QComboBox*>(QStringLiteral("cb") + column)) {
        if (column.endsWith(QLatin1String("Aut_ID")))
            cb->setCurrentIndex(v.toLongLong() > 0 ? cb->findData(v.toLongLong()) : -1);
        else {
            // Integer options are searched by their plain number text, so a stored 3 looks for the
            // entry "3". A value that is not in the list clears the selection.
            const int i = cb->findText(kind == int(OptionKind::Int) ? QString::number(v.toInt()) : v.toString());
            cb->setCurrentIndex(i);
        }
        return;
    }
    if (auto* e = findChild<QLineEdit*>(QStringLiteral("edt") + column)) {
        e->setText(v.toString());
        return;
    }
    if (auto* e = findChild<QPlainTextEdit*>(QStringLiteral("edt") + column)) {
        e->setPlainText(v.toString());
        return;
    }
    if (auto* c = findChild<QCheckBox*>(QStringLiteral("chk") + column)) {
        c->setChecked(v.toInt() != 0);
        return;
    }
    if (auto* s = findChild<QSpinBox*>(QStringLiteral("spn") + column)) {
        s->setValue(v.toInt());
        return;
    }
    if (auto* s = findChild<QDoubleSpinBox*>(QStringLiteral("spn") + column)) {
        s->setValue(Money::fromVariant(v).toDouble());
        return;
    }
    if (auto* d = findChild<QDateEdit*>(QStringLiteral("dt") + column)) {
        const QDateTime dt = parseDbDateTime(v);
        // A date that cannot be read is shown as today. The snapshot is taken afterwards, so this
        // substitute alone does not count as a change.
        d->setDate(dt.isValid() ? dt.date() : QDate::currentDate());
    }
}

// Used for the snapshot at the end of load and again at saving; because both come from the same
// controls, the two can be compared value by value.
QVariantHash TFrmBaseSysOption::shownValues() const
{
    QVariantHash values;
    for (const OptionColumn& c : editedOptionColumns()) {
        const QString column = QString::fromLatin1(c.column);
        values.insert(column, controlValue(column, int(c.kind)));
    }
    return values;
}

bool TFrmBaseSysOption::defaultsChosen()
{
    return guarded([&] {
        try {
            checkOptionDefaults(controlValue(QStringLiteral("disFAAut_ID"), int(OptionKind::Int)),
                                controlValue(QStringLiteral("XFAut_ID"), int(OptionKind::Int)), golPub().programKind());
        } catch (const UserError&) {
            pcOption->setCurrentIndex(kBusinessPage);
            throw;
        }
    });
}

void TFrmBaseSysOption::sbtSaveClick()
{
    guarded([&] {
        CheckRight(kRightSave, rightsMask(), true, golPub().programKind());
        // Stops before anything is written; the screen stays open on the page that needs a choice.
        if (!defaultsChosen())
            return;
        const QVariantHash values = changedOptions(m_shownAtOpen, shownValues());
        // A cell still being typed in counts as typed.
        gridNumbering->view()->setCurrentIndex(gridNumbering->view()->currentIndex());
        GridModel* m = gridNumbering->model();
        QList<QVariantHash> rules;
        for (int row : m->modifiedRows()) {
            // A rule goes out with its key and all its numbering columns, even if only one cell of
            // the row was changed.
            QVariantHash rule{{QStringLiteral("Aut_ID"), m->value(row, QStringLiteral("Aut_ID"))}};
            for (const QString& f : numberingColumns())
                rule.insert(f, m->value(row, f));
            rules.append(rule);
        }
        TZuzOvoPublic& pub = golPub();
        // Everything below depends on this call succeeding. If it throws, the rows keep their
        // modified marks and the screen stays open, so saving can be tried again.
        saveSysOptions(pub.db(), values, rules, pub.programKind());
        m->clearModified();
        // Reloads the shared options, so the rest of the running program works with the saved
        // values.
        pub.LoadSysOption();
        m_saved = true;
        ShowMsg(1029, false, pub.programKind());
        // Closes by accept and not through reject(), so the defaults are not checked a second
        // time.
        QDialog::accept();
    });
}

void TFrmBaseSysOption::sbtCloseClick()
{
    reject();
}

// QDialog by default also sends Escape and the window's close button here, so the check on the
// defaults covers those ways out as well as sbtClose.
void TFrmBaseSysOption::reject()
{
    if (!defaultsChosen())
        return;
    TFrmBase::reject();
}

// Tells whether the defaults were present when it was called. If they were missing, the options
// screen opens, but the result stays false even when the user fills them in, so a caller has to
// ask again. An exception also leaves it false.
bool TFrmBaseSysOption::CheckPosDefaults()
{
    bool present = false;
    guarded([&] {
        TZuzOvoPublic& pub = golPub();
        if (posDefaultsPresent(pub.db())) {
            present = true;
            return;
        }
        ShowMsg(1122, false, pub.programKind());
        TFrmBaseSysOption form;
        // Tag, rights and start page must be set before exec(): FormShow opens the start page, and
        // saving checks the rights mask.
        form.setFunctionTag(kTagOptions);
        form.setRightsMask(GetRight(pub.db(), rightsContextOf(pub), kTagOptions));
        form.setStartPage(kBusinessPage);
        form.exec();
    });
    return present;
}

} // namespace core
