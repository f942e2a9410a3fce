/*
 * Builds a dialog from a list of field descriptions and edits a set of pending rows of one table,
 * with the last row as the one shown. A derived constructor calls setFields, which creates the
 * controls; the first show then calls SetTable, fills the lookup lists and lets OpenRow read the
 * rows. From there showRow copies the current row into the controls and takeRow copies it back
 * just before a save. The set m_rows is the shared state, so appending a row also changes which
 * row every later step works on.
 */
#include "stock/screens/UBaseEditList.h"

#include "core/logic/Guard.h"
#include "core/logic/Money.h"
#include "core/logic/Rights.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/GolPub.h"
#include "core/screens/ShowMessage.h"
#include "core/screens/URight.h"
#include "stock/logic/MasterTables.h"
#include "ui_UBaseEditList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QShortcut>

namespace stock {

using core::guarded;
using Kind = EditField::Kind;

namespace {

// The right that cbtSaveClick checks before it takes anything from the controls.
constexpr int kRightSave = 8;

core::Db& businessDb()
{
    return core::golPub().db();
}

// Column names are converted as Latin-1 and captions as UTF-8, because the captions hold Chinese
// text. The kind stays Text, and the other builders start from this one.
EditField text(const char* column, const char* caption)
{
    return {QString::fromLatin1(column), QString::fromUtf8(caption)};
}
EditField check(const char* column, const char* caption)
{
    EditField f = text(column, caption);
    f.kind = Kind::Check;
    return f;
}
EditField money(const char* column, const char* caption)
{
    EditField f = text(column, caption);
    f.kind = Kind::Money;
    return f;
}
// The column holds the key of a row in the other table, while the user sees that row's text from
// the column named in shown. The list itself is read at first show, not here.
EditField lookup(const char* column, const char* caption, const char* table, const char* shown)
{
    EditField f = text(column, caption);
    f.kind = Kind::Lookup;
    f.lookupTable = QString::fromLatin1(table);
    f.lookupColumn = QString::fromLatin1(shown);
    return f;
}
EditField choice(const char* column, const char* caption, QStringList items)
{
    EditField f = text(column, caption);
    f.kind = Kind::Choice;
    f.choices = std::move(items);
    return f;
}

// QHash keys are case-sensitive, but a field's column may be spelt in another case than the row's
// key. Returning the stored spelling makes an insert overwrite the existing entry: with "DepName"
// stored, asking for "depname" gives "DepName". A column that the row lacks comes back unchanged,
// so an insert adds it.
QString columnIn(const QHash<QString, QVariant>& values, const QString& column)
{
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        if (it.key().compare(column, Qt::CaseInsensitive) == 0)
            return it.key();
    return column;
}

} // namespace

TFrmBaseEditList::TFrmBaseEditList(QWidget* parent) : TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseEditList>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseEditList"));
    // Stays hidden until addDeviceButton puts a first button into it.
    ui->gbDevices->hide();
    connect(ui->cbtSave, &QPushButton::clicked, this, &TFrmBaseEditList::cbtSaveClick);
    connect(ui->cbtClose, &QPushButton::clicked, this, &TFrmBaseEditList::cbtCloseClick);
    auto* f4 = new QShortcut(QKeySequence(Qt::Key_F4), this);
    // cbtSaveClick is virtual, so the button and F4 both reach the override of a derived editor
    // without being connected again.
    connect(f4, &QShortcut::activated, this, &TFrmBaseEditList::cbtSaveClick);
}

// Defined here because the unique_ptr must see the complete Ui class to delete it, and the header
// only declares that class.
TFrmBaseEditList::~TFrmBaseEditList() = default;

QCheckBox* TFrmBaseEditList::continueBox() const
{
    return ui->chkContinue;
}

QPushButton* TFrmBaseEditList::addDeviceButton(const QString& name, const QString& text)
{
    ui->gbDevices->show();
    auto* b = new QPushButton(text, ui->gbDevices);
    b->setObjectName(name);
    // Keeps Enter in the dialog from pressing a device button.
    b->setAutoDefault(false);
    ui->gbDevices->layout()->addWidget(b);
    return b;
}

// Adds to the form and does not clear it, so it is meant to run once, from a derived constructor.
// Controls are registered under the lower-case column name, which is what lets field() ignore
// case.
void TFrmBaseEditList::setFields(const QList<EditField>& fields)
{
    m_fields = fields;
    auto* form = qobject_cast<QFormLayout*>(ui->gbMain->layout());
    for (const EditField& f : fields) {
        QWidget* w = nullptr;
        switch (f.kind) {
        case Kind::Text:
        case Kind::Money:
            w = new QLineEdit(ui->gbMain);
            break;
        case Kind::Check:
            w = new QCheckBox(f.caption, ui->gbMain);
            break;
        case Kind::Date: {
            auto* d = new QDateEdit(ui->gbMain);
            d->setCalendarPopup(true);
            d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            w = d;
            break;
        }
        case Kind::Lookup:
        case Kind::Choice: {
            auto* c = new QComboBox(ui->gbMain);
            // Entry 0 is the blank choice with null data. showRow relies on it: it searches
            // lookups from entry 1 and falls back to entry 0 when nothing matches.
            c->addItem(QString(), QVariant());
            for (const QString& item : f.choices)
                c->addItem(item, item);
            w = c;
            break;
        }
        }
        w->setObjectName(QStringLiteral("ed") + f.column);
        m_controls.insert(f.column.toLower(), w);
        // A hidden field still has a registered control, so its value is loaded and written back
        // with the others; it just gets no line in the form.
        if (f.hidden) {
            w->hide();
            continue;
        }
        // A check box already carries its caption, so the label side of the form stays empty.
        if (f.kind == Kind::Check)
            form->addRow(QString(), w);
        else
            form->addRow(f.caption, w);
    }
}

QWidget* TFrmBaseEditList::field(const QString& column) const
{
    return m_controls.value(column.toLower());
}

// Loads on the first show only; showing the dialog again keeps the user's edits. The loading waits
// until here because SetTable is virtual and the caller sets bNew and keyValue after construction.
void TFrmBaseEditList::showEvent(QShowEvent* e)
{
    TFrmBase::showEvent(e);
    if (m_opened)
        return;
    // Set before the loading starts, so a load that fails is not repeated on the next show.
    m_opened = true;
    saved = false;
    guarded([&] {
        SetTable();
        // The lookup lists must be filled before OpenRow, or showRow would find no entry to select
        // for the stored key.
        for (const EditField& f : std::as_const(m_fields)) {
            if (f.kind != Kind::Lookup)
                continue;
            auto* c = qobject_cast<QComboBox*>(field(f.column));
            for (const auto& [key, shown] : lookupChoices(businessDb(), f.lookupTable, f.lookupColumn))
                c->addItem(shown, key);
        }
        OpenRow();
    });
}

// When bNew is set, the new row goes behind the rows just read and so becomes the current one.
// QueryAfterScroll comes last, when the controls already show the row.
void TFrmBaseEditList::OpenRow(const QString& condition)
{
    Q_UNUSED(condition)
    m_rows = readMasterRows(businessDb(), TableName, keyValue);
    if (bNew)
        appendNewRow();
    showRow();
    QueryAfterScroll();
}

void TFrmBaseEditList::QueryNewRecord(PendingRow& row)
{
    // A new row takes over the value the caller's list is filtered by, unless that is "全部" (all),
    // which is no real value. The key is written afterwards, so the generated code wins if both
    // name the same column.
    if (!TField.isEmpty() && !TValue.isEmpty() && TValue != QStringLiteral("全部"))
        row.values.insert(TField, TValue);
    if (!keyField.isEmpty())
        row.values.insert(keyField, nextMasterCode(businessDb(), TableName, keyField));
}

// QueryNewRecord is virtual, so the derived defaults are in the row before it joins the set. The
// controls do not change until showRow is called.
void TFrmBaseEditList::appendNewRow()
{
    PendingRow row;
    row.state = PendingRow::State::Inserted;
    QueryNewRecord(row);
    m_rows.append(row);
}

// Blank text gives a null value instead of an empty string. Money text is trimmed and parsed,
// while other text keeps its outer spaces: " ab " stays " ab ". A column without a control gives
// null too, since each cast of a null pointer fails.
QVariant TFrmBaseEditList::fieldValue(const QString& column) const
{
    QWidget* w = field(column);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        if (e->text().trimmed().isEmpty())
            return {};
        for (const EditField& f : m_fields)
            if (f.column.compare(column, Qt::CaseInsensitive) == 0 && f.kind == Kind::Money)
                return QVariant::fromValue(core::Money::parse(e->text().trimmed()));
        return e->text();
    }
    if (auto* c = qobject_cast<QCheckBox*>(w))
        return c->isChecked() ? 1 : 0;
    // The earliest date of the control stands for "no date"; showRow sets it for a null value, so
    // null survives a load and a save.
    if (auto* d = qobject_cast<QDateEdit*>(w))
        return d->date() == d->minimumDate() ? QVariant() : QVariant(d->date().startOfDay());
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentData();
    return {};
}

// With an empty set every value is null, which clears all controls.
void TFrmBaseEditList::showRow()
{
    const int at = currentIndex();
    for (const EditField& f : std::as_const(m_fields)) {
        QVariant v;
        if (at >= 0) {
            const auto& values = m_rows[at].values;
            v = values.value(columnIn(values, f.column));
        }
        QWidget* w = field(f.column);
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            e->setText(f.kind == Kind::Money && !v.isNull() ? core::Money::fromVariant(v).toString() : v.toString());
        } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
            c->setChecked(v.toInt() != 0);
        } else if (auto* d = qobject_cast<QDateEdit*>(w)) {
            d->setDate(v.isNull() ? d->minimumDate() : v.toDate());
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            int i = -1;
            // Keys are compared as integers, so the type in which each query returned them does
            // not matter. A null value must not match, as it would otherwise convert to 0.
            if (f.kind == Kind::Lookup) {
                for (int k = 1; k < c->count(); ++k)
                    if (!v.isNull() && c->itemData(k).toLongLong() == v.toLongLong())
                        i = k;
            } else {
                i = c->findData(v.toString());
                // A stored text that is not among the choices is added to the list, for example a
                // printer not installed on this machine. Without this the control would fall back
                // to blank and the next save would lose the value.
                if (i < 0 && !v.toString().isEmpty()) {
                    c->addItem(v.toString(), v.toString());
                    i = c->count() - 1;
                }
            }
            c->setCurrentIndex(qMax(0, i));
        }
    }
}

// Moves the controls' values into the current row and works out its state. An Inserted row stays
// Inserted; another row becomes Updated at the first value that differs from the one in shown.
// Nothing here turns an Updated row back when the old value is typed again.
void TFrmBaseEditList::takeRow()
{
    const int at = currentIndex();
    if (at < 0)
        return;
    PendingRow& row = m_rows[at];
    for (const EditField& f : std::as_const(m_fields))
        row.values.insert(columnIn(row.values, f.column), fieldValue(f.column));
    if (row.state == PendingRow::State::Inserted)
        return;
    for (auto it = row.values.constBegin(); it != row.values.constEnd(); ++it)
        if (row.shown.value(it.key()) != it.value()) {
            row.state = PendingRow::State::Updated;
            return;
        }
}

// The right is checked first, then the controls are taken over, then the whole set is saved. If
// the save throws, saved and savedKey keep their former values and the dialog stays open.
void TFrmBaseEditList::cbtSaveClick()
{
    guarded([&] {
        core::CheckRight(kRightSave, rightsMask(), true);
        takeRow();
        saveMasterRows(businessDb(), TableName, keyField, m_rows);
        saved = true;
        // Must be read before appendNewRow below, which makes an unsaved row the last one.
        if (!m_rows.isEmpty())
            savedKey = QString::number(m_rows.last().key);
        // For continuous entry the dialog stays open on a fresh row. The rows already saved remain
        // in m_rows and are passed along again at the next save.
        if (ui->chkContinue->isChecked()) {
            appendNewRow();
            showRow();
            // The name: the second field of the main group.
            if (m_fields.size() > 1)
                if (QWidget* name = field(m_fields[1].column))
                    name->setFocus();
            return;
        }
        accept();
    });
}

void TFrmBaseEditList::useGoodsFlag()
{
    const bool goods = core::golPub().option.isGoods;
    ui->cbtSave->setVisible(goods);
    ui->chkContinue->setVisible(goods);
    // Hiding the button does not stop the shortcut, which belongs to the dialog, so F4 has to be
    // switched off separately.
    for (QShortcut* key : findChildren<QShortcut*>())
        if (key->key() == QKeySequence(Qt::Key_F4))
            key->setEnabled(goods);
}

QWidget* TFrmBaseEditList::nameField() const
{
    return m_fields.size() > 1 ? field(m_fields[1].column) : nullptr;
}

QWidget* TFrmBaseEditList::mainGroup() const
{
    return ui->gbMain;
}

// Drops what is pending, but after an earlier continuous save the flag saved remains true, so the
// caller can still tell that rows were written.
void TFrmBaseEditList::cbtCloseClick()
{
    reject();
}

// ------------------------------------------------------------------ the simple editors

TFrmBaseEditListVendor::TFrmBaseEditListVendor(QWidget* parent) : TFrmBaseEditList(parent)
{
    setObjectName(QStringLiteral("FrmBaseEditListVendor"));
    setWindowTitle(QStringLiteral("供货商资料编辑"));
    // The code comes first and the name second, because the focus after a continuous save goes to
    // the second field of the list.
    setFields({text("V_ID", "编号"), text("V_Name", "名称"), text("LName", "联系人"), text("Tel", "电话"),
               text("Fax", "传真"), text("Addr", "地址"), lookup("B_VendorTypeAut_ID", "类别", "B_VendorType", "TName"),
               lookup("B_AreaAut_ID", "地区", "B_Area", "AName"), text("VUserMemo1", "自定义一"),
               text("VUserMemo2", "自定义二"), text("VUserMemo3", "自定义三"), check("isStop", "停止使用"),
               text("Remark", "备注")});
}

void TFrmBaseEditListVendor::SetTable()
{
    TableName = QStringLiteral("B_Vendor");
    keyField = QStringLiteral("V_ID");
}

TFrmBaseEditListDepartMentChuPin::TFrmBaseEditListDepartMentChuPin(QWidget* parent) : TFrmBaseEditList(parent)
{
    setObjectName(QStringLiteral("FrmBaseEditListDepartMentChuPin"));
    setWindowTitle(QStringLiteral("出品部门资料编辑"));
    EditField printer = choice("MPrint", "打印机", QPrinterInfo::availablePrinterNames());
    // Not shown to the user, yet loaded and saved with the row like any other field.
    printer.hidden = true;
    setFields({text("DepC_ID", "编号"), text("DepCName", "名称"),
               lookup("B_DepartMentAut_ID", "所属部门", "B_DepartMent", "DepName"),
               lookup("B_StoreAut_ID", "默认仓库", "B_Store", "S_Name"), check("isStop", "停止使用"),
               text("Remark", "备注"), printer});
}

void TFrmBaseEditListDepartMentChuPin::SetTable()
{
    TableName = QStringLiteral("B_DepartmentChuPin");
    keyField = QStringLiteral("DepC_ID");
}

TFrmBaseEditListStroe::TFrmBaseEditListStroe(QWidget* parent) : TFrmBaseEditList(parent)
{
    setObjectName(QStringLiteral("FrmBaseEditListStroe"));
    setWindowTitle(QStringLiteral("仓库资料编辑"));
    setFields({text("S_ID", "编号"), text("S_Name", "名称"), text("SAddr", "地址"),
               lookup("B_DepartMentAut_ID", "所属部门", "B_DepartMent", "DepName"), text("Remark", "备注")});
}

void TFrmBaseEditListStroe::SetTable()
{
    TableName = QStringLiteral("B_Store");
    keyField = QStringLiteral("S_ID");
}

TFrmBaseEditListEmployee::TFrmBaseEditListEmployee(QWidget* parent) : TFrmBaseEditList(parent)
{
    setObjectName(QStringLiteral("FrmBaseEditListEmployee"));
    setWindowTitle(QStringLiteral("员工资料编辑"));
    // A date field starts as a text field whose kind is then changed.
    EditField birth = text("BirthDate", "出生年月");
    birth.kind = Kind::Date;
    setFields({text("E_ID", "编号"), text("E_Name", "名称"), choice("Sex", "性别", {QStringLiteral("男"), QStringLiteral("女")}),
               birth, text("CarID", "证件号"), text("Tel", "电话"), text("Addr", "地址"),
               lookup("B_DepartMentChuPinAut_ID", "所属部门", "B_DepartMent", "DepName"), check("isManger", "经理"),
               check("isServer", "服务员"), check("isCS", "厨师"), check("isStop", "停职"), text("Remark", "备注")});
    connect(addDeviceButton(QStringLiteral("btnCard"), QStringLiteral("登记经理特权卡")), &QPushButton::clicked, this,
            [this] { openDeviceScreen(core::kScreenOperatorCard); });
    connect(addDeviceButton(QStringLiteral("btnHand"), QStringLiteral("登记特权指纹")), &QPushButton::clicked, this,
            [this] { openDeviceScreen(core::kScreenOperatorHand); });
    connect(addDeviceButton(QStringLiteral("btnReadCard"), QStringLiteral("登记特权只读卡")), &QPushButton::clicked, this,
            [this] { openDeviceScreen(core::kScreenOperatorReadCard); });
}

void TFrmBaseEditListEmployee::SetTable()
{
    TableName = QStringLiteral("B_Employee");
    keyField = QStringLiteral("E_ID");
}

// Runs after the base defaults, so a value set here replaces a preset for the same column.
void TFrmBaseEditListEmployee::QueryNewRecord(PendingRow& row)
{
    TFrmBaseEditList::QueryNewRecord(row);
    row.values.insert(QStringLiteral("isManger"), 0);
    row.values.insert(QStringLiteral("isServer"), 0);
    row.values.insert(QStringLiteral("isStop"), 0);
    row.values.insert(QStringLiteral("Sex"), QStringLiteral("女"));
}

void TFrmBaseEditListEmployee::openDeviceScreen(int screen)
{
    guarded([&] {
        const int at = currentIndex();
        // The device screens need an employee that is already stored; a row without a key yet gets
        // message 1149 instead.
        if (at < 0 || rows().at(at).key <= 0) {
            core::ShowMsg(QStringLiteral("1149"));
            return;
        }
        std::unique_ptr<core::TFrmBase> form(core::createFunctionScreen(screen));
        if (!form)
            return;
        // Only a screen that implements OperatorKeyScreen is given the employee's code; another
        // kind of screen opens without it.
        if (auto* s = dynamic_cast<core::OperatorKeyScreen*>(form.get())) {
            s->keyText = fieldValue(QStringLiteral("E_ID")).toString();
            s->employeeMode = true;
        }
        // The unique_ptr owns the form, so the form must not delete itself on closing, or it would
        // be deleted twice.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->exec();
    });
}

TFrmBaseEditListLW::TFrmBaseEditListLW(QWidget* parent) : TFrmBaseEditList(parent)
{
    setObjectName(QStringLiteral("FrmBaseEditListLW"));
    setWindowTitle(QStringLiteral("礼物定义"));
    setFields({text("L_ID", "编号"), text("L_Name", "礼物名称"), money("Price", "礼物价值"),
               choice("LType", "类别", {QStringLiteral("按消费金额"), QStringLiteral("按收款金额")}),
               money("Total", "下限金额"), check("isStop", "停用"), text("Remark", "备注")});
}

void TFrmBaseEditListLW::SetTable()
{
    TableName = QStringLiteral("B_LW");
    keyField = QStringLiteral("L_ID");
}

// Fills the type with the first of the two choices offered, so a new row does not start with a
// blank type.
void TFrmBaseEditListLW::QueryNewRecord(PendingRow& row)
{
    TFrmBaseEditList::QueryNewRecord(row);
    row.values.insert(QStringLiteral("isStop"), 0);
    row.values.insert(QStringLiteral("LType"), QStringLiteral("按消费金额"));
}

TFrmBaseEditListDepartMent::TFrmBaseEditListDepartMent(QWidget* parent) : TFrmBaseEditList(parent)
{
    setObjectName(QStringLiteral("FrmBaseEditListDepartMent"));
    setWindowTitle(QStringLiteral("部门资料编辑"));
    setFields({text("DepID", "编号"), text("DepName", "部门名称"), text("Remark", "备注")});
}

void TFrmBaseEditListDepartMent::SetTable()
{
    TableName = QStringLiteral("B_Department");
    keyField = QStringLiteral("DepID");
}

} // namespace stock
