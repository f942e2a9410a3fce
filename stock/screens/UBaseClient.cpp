/*
 * Runs three client pages, members, regulars and groups, through one set of methods driven by
 * tables of fields. The page in front has its clients in m_rows, and m_shown maps each grid row to
 * an index there, so currentIndex() leads from the screen to the data. The editors write through
 * setValue, which marks the row for the next saveClients. Moving to another row runs rowMoved,
 * which refills the editors and the photo and, for groups, loads the people of that group.
 * Changing the page or cancelling reads m_rows again and drops unsaved edits.
 */
#include "stock/screens/UBaseClient.h"

#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/logic/Rights.h"
#include "core/screens/DataGrid.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/GolPub.h"
#include "core/screens/GridServices.h"
#include "core/screens/ShowMessage.h"
#include "core/screens/UBaseVIPSK.h"
#include "core/screens/UFunctions.h"
#include "core/screens/UPrintDesign.h"
#include "platform/logic/CardReader.h"
#include "stock/screens/UBaseOpeVIPCard.h"
#include "tableservice/screens/ReportWindow.h"
#include "tableservice/screens/RowsGrid.h"
#include "tableservice/screens/UBaseSelServerMan.h"
#include "ui_UBaseClient.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

namespace stock {

using core::ColumnFormat;
using core::FooterKind;
using core::guarded;
using tableservice::GridField;
using State = PendingRow::State;

namespace {

// Used in two ways: whole, as the end of the name a grid layout is stored under, and cut to its
// first two letters, as the end of the widget names of a page. Page 0 thus has
// "FrmBaseClientHYList" and "edtC_IDHY".
const char* const kDictSuffix[3] = {"HYList", "CKList", "TDList"};

// The columns of a page's list in the order gridValues fills them. Both take the order from here,
// so a column can be added in one place.
const QList<GridField>& gridFields(int page)
{
    static const QList<GridField> members = {
        {"Aut_ID", ""},
        {"C_ID", "卡号", ColumnFormat::Text, FooterKind::Count},
        {"C_Name", "姓名"},
        {"Sex", "性别"},
        {"Mobile", "手机"},
        {"Tel", "电话"},
        {"VAut_ID", "会员类型"},
        {"disFAAut_ID", "折扣方案"},
        {"UseState", "使用状态"},
        {"YMoney", "余额", ColumnFormat::Money, FooterKind::Sum},
        {"RecordTotal", "总积分", ColumnFormat::Money},
        {"dqDate", "有效期", ColumnFormat::DateTime},
    };
    static const QList<GridField> regulars = {
        {"Aut_ID", ""},
        {"C_ID", "编号", ColumnFormat::Text, FooterKind::Count},
        {"C_Name", "名称"},
        {"aName", "别名"},
        {"Mobile", "手机"},
        {"Tel", "电话"},
        {"CarNo", "证件号"},
        {"UseState", "使用状态"},
        {"GZTotal", "挂账金额", ColumnFormat::Money, FooterKind::Sum},
        {"XFTotal", "消费金额", ColumnFormat::Money, FooterKind::Sum},
    };
    static const QList<GridField> groups = {
        {"Aut_ID", ""},
        {"C_ID", "编号", ColumnFormat::Text, FooterKind::Count},
        {"C_Name", "名称"},
        {"aName", "简称"},
        {"LinkMan", "联系人"},
        {"Tel", "电话"},
        {"CarNo", "证件号"},
        {"UseState", "使用状态"},
        {"GZTotal", "挂账金额", ColumnFormat::Money, FooterKind::Sum},
    };
    return page == 0 ? members : page == 1 ? regulars : groups;
}

const QList<GridField>& memberFields()
{
    static const QList<GridField> f = {
        {"Aut_ID", ""}, {"MName", "姓名"}, {"Sex", "性别"}, {"ZW", "职位"}, {"CarNo", "证件号"}, {"Tel", "电话"},
    };
    return f;
}

// Must keep the order of memberFields(). showMembers builds its rows from this list, while an edit
// finds its column by position in the other one.
const QStringList kMemberColumns = {"Aut_ID", "MName", "Sex", "ZW", "CarNo", "Tel"};

// Ignores case, so a name written here finds its column however the row spells it. A missing
// column gives an invalid QVariant, which callers treat like an empty value.
QVariant valueOf(const PendingRow& row, const QString& column)
{
    for (auto it = row.values.constBegin(); it != row.values.constEnd(); ++it)
        if (it.key().compare(column, Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}

QString dateText(const QVariant& v)
{
    const QDateTime t = v.toDateTime();
    return v.isNull() || !t.isValid() ? QString() : t.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

// Binds the three pages first and then connects the toolbar, keys and menus. No data is read here;
// that waits for FormShow.
TFrmBaseClient::TFrmBaseClient(QWidget* parent) : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseClient>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseClient"));
    setFunctionTag(kTagClients);
    pcMain = ui->pcMain;
    btnAdd = ui->btnAdd;
    btnSave = ui->btnSave;
    btnCancel = ui->btnCancel;
    btnDelete = ui->btnDelete;
    btnColSet = ui->btnColSet;
    btnPrintDesign = ui->btnPrintDesign;
    btnPrint = ui->btnPrint;
    btnExport = ui->btnExport;
    rbAll = ui->rbAll;
    rbUse = ui->rbUse;
    rbStop = ui->rbStop;
    rbLost = ui->rbLost;
    btnClose = ui->btnClose;
    btnReadCard = ui->btnReadCard;
    btnRecharge = ui->btnRecharge;
    btnWriteCard = ui->btnWriteCard;
    btnQuery = ui->btnQuery;
    imgPhoto = ui->imgPhoto;
    btnMemberAdd = ui->btnMemberAdd;
    btnMemberCancel = ui->btnMemberCancel;
    btnMemberDelete = ui->btnMemberDelete;
    btnMemberSave = ui->btnMemberSave;
    btnAgreement = ui->btnAgreement;
    m_memberGrid = ui->dgMembers;
    for (int p = 0; p < 3; ++p)
        bindPage(p);
    // The caption is what stateClick decides by. clicked is not raised by setChecked, so code can
    // reset rbAll without filtering the list a second time.
    for (QRadioButton* r : {rbAll, rbUse, rbStop, rbLost})
        connect(r, &QRadioButton::clicked, this, [this, r] { stateClick(r->text()); });

    connect(btnAdd, &QPushButton::clicked, this, &TFrmBaseClient::btnAddClick);
    connect(btnSave, &QPushButton::clicked, this, &TFrmBaseClient::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmBaseClient::btnCancelClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFrmBaseClient::btnDeleteClick);
    connect(btnColSet, &QPushButton::clicked, this, &TFrmBaseClient::btnColSetClick);
    connect(btnPrintDesign, &QPushButton::clicked, this, &TFrmBaseClient::btnPrintDesignClick);
    connect(btnPrint, &QPushButton::clicked, this, &TFrmBaseClient::btnPrintClick);
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
    core::addExportMenu(btnExport, [this](int kind) { exportClick(kind); });
    auto key = [this](QKeySequence seq, void (TFrmBaseClient::*slot)()) {
        auto* s = new QShortcut(seq, this);
        // The keys work only while the focus is in this window or one of its children, so another
        // window's F4 does not save here.
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    key(QKeySequence(Qt::Key_F2), &TFrmBaseClient::btnAddClick);
    key(QKeySequence(Qt::Key_F4), &TFrmBaseClient::btnSaveClick);
    key(QKeySequence(Qt::Key_F5), &TFrmBaseClient::btnCancelClick);
    key(QKeySequence(Qt::Key_F8), &TFrmBaseClient::btnDeleteClick);
    key(QKeySequence(Qt::CTRL | Qt::Key_P), &TFrmBaseClient::btnPrintClick);
    connect(pcMain, &QTabWidget::currentChanged, this, &TFrmBaseClient::pageChanged);

    auto* photoMenu = new QMenu(imgPhoto);
    photoMenu->addAction(QStringLiteral("载入图片"), this, &TFrmBaseClient::loadPhoto);
    photoMenu->addAction(QStringLiteral("清除图片"), this, &TFrmBaseClient::clearPhoto);
    // Qt raises this signal only when the widget's context menu policy is CustomContextMenu. This
    // code does not set it, so the form has to.
    connect(imgPhoto, &QWidget::customContextMenuRequested, photoMenu,
            [this, photoMenu](const QPoint& at) { photoMenu->popup(imgPhoto->mapToGlobal(at)); });
    connect(btnReadCard, &QPushButton::clicked, this, &TFrmBaseClient::btnReadCardClick);
    connect(btnRecharge, &QPushButton::clicked, this, &TFrmBaseClient::btnRechargeClick);
    connect(btnWriteCard, &QPushButton::clicked, this, &TFrmBaseClient::btnWriteCardClick);
    connect(btnQuery, &QPushButton::clicked, this, &TFrmBaseClient::btnQueryClick);

    m_memberGrid->model()->setEditable(true);
    // Takes an edit of a group member's cell into m_members, where the save finds it. Refused are
    // rows outside the list, unknown columns and the key column.
    m_memberGrid->model()->editFilter = [this](int row, int col, const QVariant& value) {
        if (row < 0 || row >= m_members.size())
            return false;
        const QString f = QString::fromLatin1(memberFields().value(col).field);
        if (f.isEmpty() || f == QStringLiteral("Aut_ID"))
            return false;
        PendingRow& m = m_members[row];
        m.values.insert(f, value);
        // An Inserted row keeps its state. Marked Updated, it would be taken for a change to a row
        // the database does not have yet.
        if (m.state == State::Unchanged)
            m.state = State::Updated;
        return true;
    };
    connect(btnMemberAdd, &QPushButton::clicked, this, &TFrmBaseClient::btnMemberAddClick);
    connect(btnMemberCancel, &QPushButton::clicked, this, &TFrmBaseClient::btnMemberCancelClick);
    connect(btnMemberDelete, &QPushButton::clicked, this, &TFrmBaseClient::btnMemberDeleteClick);
    connect(btnMemberSave, &QPushButton::clicked, this, &TFrmBaseClient::btnMemberSaveClick);
    connect(btnAgreement, &QPushButton::clicked, this, &TFrmBaseClient::btnAgreementClick);

    connect(this, &core::TFrmBase::closed, this, [this] {
        core::restoreNavPanelFor(this);
        // Before the first show no stored layout was applied, so there is none worth writing back.
        if (!m_opened)
            return;
        guarded([&] {
            for (int p = 0; p < 3; ++p)
                core::SaveGridDict(m_pages[p].grid, dictName(p));
        });
    });
}

TFrmBaseClient::~TFrmBaseClient() = default;

int TFrmBaseClient::page() const
{
    return m_page;
}

int TFrmBaseClient::kindOfPage(int page)
{
    return page == 0 ? kMemberClient : page == 1 ? kRegularClient : kGroupClient;
}

// Layouts are stored under this name, so changing the window's object name or a suffix would lose
// the users' column settings.
QString TFrmBaseClient::dictName(int page) const
{
    return objectName() + QString::fromLatin1(kDictSuffix[page]);
}

// ---------------------------------------------------------------- the pages' fields

// The editors of each page, named in the form by column and page ("edtC_IDHY"): how each
// one edits its column.
QList<TFrmBaseClient::Field> TFrmBaseClient::pageFields(int page)
{
    using K = Kind;
    const Field useState{"UseState", K::Choice};
    const Field scheme{"disFAAut_ID", K::Lookup, "disFA", "disName"};
    const Field source{"LAut_ID", K::Lookup, "B_CLY", "L_Name"};
    const Field idKind{"ZAut_ID", K::Lookup, "B_CZJ", "ZJName"};
    const Field salesperson{"B_EmployeeAut_ID", K::Employee, "B_Employee", "E_Name"};
    // Added to the fields of all three pages. A column put here therefore needs its "edt" widget
    // on each page, or the assertion in bindEditor fails.
    const QList<Field> policy = {{"isGZ", K::Check}, {"GZMoney", K::Money}, scheme, useState,
                                 {"GZTotal", K::ReadOnly}, {"RecordTotal", K::ReadOnly},
                                 {"XFTotal", K::ReadOnly}, {"ZhXFDate", K::ReadOnly}};
    if (page == 0)
        return QList<Field>{{"C_ID"}, {"C_Name"}, {"Sex", K::Choice}, {"VAut_ID", K::Lookup, "B_VType", "VTName"},
                            idKind, {"CarNo"}, {"Mobile"}, {"Tel"}, {"BirthDate", K::Date}, {"Addr"}, {"PostCode"},
                            {"Company"}, {"Pro"}, source, {"xgtz"}, {"Remark"}, {"CCIP", K::ReadOnly}}
            + policy
            + QList<Field>{{"dqDate", K::Date}, {"isTime", K::Check}, {"Times", K::Int}, {"UseTime", K::Int},
                           {"isCZ", K::Check}, {"YMoney", K::ReadOnly}};
    if (page == 1)
        return QList<Field>{{"C_ID"}, {"C_Name"}, {"aName"}, {"Sex", K::Choice}, {"Mobile"}, {"Tel"}, idKind,
                            {"CarNo"}, {"Addr"}, {"PostCode"}, {"BirthDate", K::Date}, source, {"xgtz"},
                            {"Remark"}, salesperson, {"isYJ", K::Check}}
            + policy;
    return QList<Field>{{"C_ID"}, {"C_Name"}, {"aName"}, {"LinkMan"}, {"Tel"}, {"Mobile"}, idKind, {"CarNo"},
                        {"Addr"}, {"PostCode"}, source, {"xgtz"}, {"Remark"}, salesperson, {"isYJ", K::Check}}
        + policy;
}

// Collects the widgets of one page by their names in the form, so that the other methods can work
// with a page number alone.
void TFrmBaseClient::bindPage(int page)
{
    Page& p = m_pages[page];
    const QString suffix = QString::fromLatin1(kDictSuffix[page]).left(2);
    p.widget = pcMain->widget(page);
    // One row per page, since the pages are searched by different columns. finds and findColumns
    // grow together, and findClick pairs them by position.
    static const char* const findColumns[3][5] = {{"C_ID", "C_Name", "Mobile", "Tel", "CarNo"},
                                                  {"C_Name", "aName", "Mobile", "Tel", "CarNo"},
                                                  {"C_Name", "aName", "LinkMan", "Tel", "CarNo"}};
    for (const char* column : findColumns[page]) {
        auto* e = findChild<QLineEdit*>(QStringLiteral("edtFind") + QString::fromLatin1(column) + suffix);
        Q_ASSERT(e);
        p.finds << e;
        p.findColumns << QString::fromLatin1(column);
        connect(e, &QLineEdit::returnPressed, this, &TFrmBaseClient::findClick);
    }
    p.find = findChild<QPushButton*>(QStringLiteral("btnFind") + suffix);
    connect(p.find, &QPushButton::clicked, this, &TFrmBaseClient::findClick);
    p.grid = findChild<core::DataGrid*>(QStringLiteral("dgList") + suffix);
    p.grid->setSortable(true);
    p.fields = pageFields(page);
    for (const Field& f : std::as_const(p.fields))
        bindEditor(p, f, suffix);
}

// Finds the editor of one column and connects it according to its kind. The signals used, clicked,
// activated and textEdited, come from the user alone, so filling an editor from code does not
// count as an edit.
void TFrmBaseClient::bindEditor(Page& p, const Field& f, const QString& suffix)
{
    const QString column = QString::fromLatin1(f.column);
    QWidget* w = findChild<QWidget*>(QStringLiteral("edt") + column + suffix);
    Q_ASSERT(w);
    // Stored in lower case, and looked up the same way in fillEditors and FormShow.
    p.editors.insert(column.toLower(), w);
    switch (f.kind) {
    case Kind::Check:
        connect(qobject_cast<QCheckBox*>(w), &QCheckBox::clicked, this,
                [this, column](bool on) { setValue(column, on ? 1 : 0); });
        return;
    case Kind::Lookup:
    case Kind::Choice: {
        auto* c = qobject_cast<QComboBox*>(w);
        if (f.kind == Kind::Choice) {
            // Sex begins with a blank entry, so it can be taken back. The use state has none and
            // shows its first entry when the row's value matches no entry.
            const QStringList items = column == QStringLiteral("Sex")
                ? QStringList{QString(), QStringLiteral("男"), QStringLiteral("女")}
                : QStringList{QStringLiteral("使用"), QStringLiteral("停用"), QStringLiteral("挂失")};
            for (const QString& i : items)
                c->addItem(i, i);
        }
        const bool lookup = f.kind == Kind::Lookup;
        connect(c, &QComboBox::activated, this, [this, c, column, lookup](int) {
            const QVariant data = c->currentData();
            // The blank entry of a lookup carries 0, which becomes an empty value in the row:
            // entry 7 stores 7, entry 0 stores null.
            if (lookup)
                setValue(column, data.toLongLong() > 0 ? data : QVariant());
            else
                setValue(column, data.toString().isEmpty() ? QVariant() : data);
        });
        return;
    }
    case Kind::Employee:
        // The name field itself is not connected. The employee comes from the selection window,
        // because the row stores a key and not the typed name.
        connect(findChild<QPushButton*>(QStringLiteral("btnServerMan") + suffix), &QPushButton::clicked, this,
                &TFrmBaseClient::btnServerManClick);
        return;
    case Kind::ReadOnly:
        return;
    // Plain text, dates, amounts and whole numbers share a line edit and differ in how the typed
    // text is read.
    default: {
        const Kind kind = f.kind;
        connect(qobject_cast<QLineEdit*>(w), &QLineEdit::textEdited, this, [this, column, kind](const QString& t) {
            if (kind == Kind::Date) {
                // A half-typed date such as "2024-0" is neither empty nor valid, so nothing is
                // stored and the row keeps its last good date. Emptying the field clears it.
                const QDate d = QDate::fromString(t.trimmed(), QStringLiteral("yyyy-MM-dd"));
                if (t.trimmed().isEmpty())
                    setValue(column, QVariant());
                else if (d.isValid())
                    setValue(column, QDateTime(d, QTime(0, 0)));
            } else if (kind == Kind::Money) {
                core::Money m;
                // An emptied amount becomes zero and not null, unlike dates and whole numbers.
                // Text that is no amount leaves the row as it was.
                if (t.trimmed().isEmpty())
                    setValue(column, QVariant::fromValue(core::Money()));
                else if (core::Money::tryParse(t, &m))
                    setValue(column, QVariant::fromValue(m));
            } else if (kind == Kind::Int) {
                bool ok = false;
                const int n = t.trimmed().toInt(&ok);
                // "12" stores 12, an empty field stores null, and "12a" changes nothing.
                if (ok || t.trimmed().isEmpty())
                    setValue(column, ok ? QVariant(n) : QVariant());
            } else {
                setValue(column, t);
            }
        });
        return;
    }
    }
}

// ---------------------------------------------------------------- opening and pages

void TFrmBaseClient::showEvent(QShowEvent* e)
{
    core::TFrmBase::showEvent(e);
    tableservice::showAsReportWindow(this);
}

void TFrmBaseClient::FormShow()
{
    if (m_opened)
        return;
    // Set before loading, so the lists are read only for the first show. pageChanged also ignores
    // tab changes until this is set.
    m_opened = true;
    guarded([&] {
        core::Db& db = core::golPub().db();
        for (int p = 0; p < 3; ++p) {
            m_pages[p].grid->applyGridOptions(core::golPub().option);
            for (const Field& f : m_pages[p].fields) {
                if (!f.lookup)
                    continue;
                const QString column = QString::fromLatin1(f.column).toLower();
                // Names are kept by column and not by page. Pages that share a lookup column share
                // one table, which is cleared before it is filled again.
                QHash<qint64, QString>& names = m_names[column];
                names.clear();
                // Null for the salesperson, whose editor is a line edit. That field needs only the
                // names and gets no list of choices.
                auto* box = qobject_cast<QComboBox*>(m_pages[p].editors.value(column));
                if (box)
                    box->clear(), box->addItem(QString(), 0);
                for (const auto& [key, text] :
                     lookupChoices(db, QString::fromLatin1(f.lookup), QString::fromLatin1(f.lookupColumn))) {
                    names.insert(key, text);
                    if (box)
                        box->addItem(text, key);
                }
            }
            // The columns exist before the stored layouts are applied.
            tableservice::showValues(m_pages[p].grid, {}, gridFields(p));
            core::ApplyGridDict(m_pages[p].grid, dictName(p));
            connect(m_pages[p].grid->view()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                    [this](const QModelIndex& now, const QModelIndex& before) {
                        // Moving between cells of one row changes nothing in the editors, so only
                        // a new row counts.
                        if (now.row() != before.row())
                            rowMoved();
                    });
        }
        m_memberGrid->applyGridOptions(core::golPub().option);
        // The list is still empty; this gives the grid its columns.
        showMembers();
        pcMain->setCurrentIndex(0);
        m_page = 0;
        loadPage(0);
    });
}

void TFrmBaseClient::pageChanged(int page)
{
    if (page == m_page || !m_opened)
        return;
    // The tab has already changed when this signal arrives, so a refusal has to move it back. The
    // blocker keeps that move from raising the signal again.
    if (pending() && !core::askConfirm(QStringLiteral("当前页有未保存的修改，换页将放弃这些修改。确定要换页吗？"))) {
        const QSignalBlocker quiet(pcMain);
        pcMain->setCurrentIndex(m_page);
        return;
    }
    m_page = page;
    guarded([&] {
        // Find texts belong to the page they were typed on, so the new page starts with all its
        // clients.
        m_finds.clear();
        m_state.clear();
        rbAll->setChecked(true);
        loadPage(0);
    });
}

void TFrmBaseClient::loadPage(qint64 keepKey)
{
    m_rows = loadClients(core::golPub().db(), kindOfPage(m_page));
    // Matches no saved group, so loadMembers reads the people again even when the same group
    // becomes current.
    m_membersOf = -1;
    showRowsOfPage(keepKey);
}

// Turns the key of a lookup column into its name for the grid; other columns pass through. An
// empty key stays empty, and a key without a name gives an empty text.
QVariant TFrmBaseClient::shownValue(const QString& column, const QVariant& value) const
{
    const auto names = m_names.constFind(column.toLower());
    if (names != m_names.constEnd())
        return value.isNull() ? QVariant() : QVariant(names->value(value.toLongLong()));
    return value;
}

QList<QVariantList> TFrmBaseClient::gridValues() const
{
    QList<QVariantList> out;
    out.reserve(m_shown.size());
    for (int i : m_shown) {
        QVariantList v;
        for (const GridField& f : gridFields(m_page)) {
            const QString c = QString::fromLatin1(f.field);
            v << shownValue(c, valueOf(m_rows[i], c));
        }
        out << v;
    }
    return out;
}

// Applies the find and the state filter to m_rows, fills the grid and chooses its current row. A
// positive keepKey asks for the client of that key, 0 for the first row and a negative one for the
// last if no key matches. Should client 42 be filtered out, the first row is taken.
void TFrmBaseClient::showRowsOfPage(qint64 keepKey)
{
    m_shown.clear();
    for (int i = 0; i < m_rows.size(); ++i) {
        const PendingRow& r = m_rows[i];
        // Deleted rows stay in m_rows for the save but are not shown.
        if (r.state == State::Deleted)
            continue;
        if (!m_finds.isEmpty() && !clientMatchesFind(r, m_finds))
            continue;
        if (!m_state.isEmpty() && !clientMatchesState(r, m_state))
            continue;
        m_shown << i;
    }
    core::DataGrid* g = m_pages[m_page].grid;
    {
        // Filling the grid and setting the row would raise row changes while m_shown and the grid
        // are out of step. They are held back, and rowMoved runs once at the end.
        const QSignalBlocker quiet(g->view()->selectionModel());
        tableservice::showValues(g, gridValues(), gridFields(m_page));
        int row = -1;
        for (int n = 0; n < m_shown.size(); ++n)
            if (keepKey != 0 && m_rows[m_shown[n]].key == keepKey)
                row = n;
        if (row < 0 && keepKey < 0)
            row = int(m_shown.size()) - 1;   // a new row: the last one
        if (row < 0 && !m_shown.isEmpty())
            row = 0;
        if (row >= 0)
            g->setCurrentRow(row);
    }
    rowMoved();
}

// The index in m_rows of the grid's current row, or -1. Callers have to test for -1 before using
// it.
int TFrmBaseClient::currentIndex() const
{
    const int row = m_pages[m_page].grid->currentRow();
    return row >= 0 && row < m_shown.size() ? m_shown[row] : -1;
}

qint64 TFrmBaseClient::currentKey() const
{
    const int i = currentIndex();
    return i < 0 ? 0 : m_rows[i].key;
}

// Looks at the current row alone, whereas pending() asks whether there is an unsaved change in the
// whole page, deletions included.
bool TFrmBaseClient::currentEditing() const
{
    const int i = currentIndex();
    return i >= 0 && (m_rows[i].state == State::Inserted || m_rows[i].state == State::Updated);
}

bool TFrmBaseClient::pending() const
{
    for (const PendingRow& r : m_rows)
        if (r.state != State::Unchanged)
            return true;
    return false;
}

void TFrmBaseClient::selectIndex(int index)
{
    const int row = m_shown.indexOf(index);
    if (row >= 0)
        m_pages[m_page].grid->setCurrentRow(row);
    // Called even when the row was current already, since then the grid reports no change.
    rowMoved();
}

void TFrmBaseClient::rowMoved()
{
    fillEditors();
    showPhoto();
    if (m_page == 2)
        loadMembers();
}

// Shows the current client in the editors, or empties and disables them when there is none.
void TFrmBaseClient::fillEditors()
{
    m_filling = true;
    const int i = currentIndex();
    const Page& p = m_pages[m_page];
    for (const Field& f : p.fields) {
        const QString column = QString::fromLatin1(f.column);
        QWidget* w = p.editors.value(column.toLower());
        const QVariant v = i < 0 ? QVariant() : valueOf(m_rows[i], column);
        if (auto* c = qobject_cast<QCheckBox*>(w)) {
            c->setChecked(v.toInt() != 0);
        } else if (auto* b = qobject_cast<QComboBox*>(w)) {
            // Lookup entries are found by key, with 0 for an empty one, and the others by text. A
            // value without an entry gives -1, which becomes the first entry.
            const int at = f.kind == Kind::Lookup ? b->findData(v.isNull() ? QVariant(0) : QVariant(v.toLongLong()))
                                                  : b->findData(v.toString());
            b->setCurrentIndex(qMax(at, 0));
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            // The read-only kind says nothing about format, so the last date of consumption and
            // the amounts are recognised by column name. A further read-only amount has to be
            // named in the condition below to be shown as money.
            if (f.kind == Kind::Date || (f.kind == Kind::ReadOnly && column == QStringLiteral("ZhXFDate")))
                e->setText(dateText(v));
            else if (f.kind == Kind::Employee)
                e->setText(v.isNull() ? QString() : m_names.value(column.toLower()).value(v.toLongLong()));
            else if (f.kind == Kind::Money || column == QStringLiteral("YMoney") || column == QStringLiteral("GZTotal")
                     || column == QStringLiteral("XFTotal") || column == QStringLiteral("RecordTotal"))
                e->setText(v.isNull() ? QString() : core::Money::fromVariant(v).toString());
            else
                e->setText(v.toString());
        }
        if (w)
            w->setEnabled(i >= 0);
    }
    m_filling = false;
}

// Stores an edit in the current row and marks it for the save. The filters are not applied again,
// so a client does not vanish from the list while being edited.
void TFrmBaseClient::setValue(const QString& column, const QVariant& value)
{
    const int i = currentIndex();
    if (m_filling || i < 0)
        return;
    PendingRow& r = m_rows[i];
    r.values.insert(column, value);
    // A new client stays Inserted however often it is edited.
    if (r.state == State::Unchanged)
        r.state = State::Updated;
    const int row = m_pages[m_page].grid->currentRow();
    // Only some columns are in the list; the photo, for one, is not. A lookup key is shown by its
    // name there.
    if (m_pages[m_page].grid->logicalColumn(column) >= 0)
        m_pages[m_page].grid->model()->setValue(row, column, shownValue(column, value));
}

// ---------------------------------------------------------------- toolbar

void TFrmBaseClient::btnAddClick()
{
    guarded([&] {
        core::CheckRight(core::kRightAdd, rightsMask(), true);
        // The row being edited has to be saved or cancelled before another is added.
        if (currentEditing()) {
            core::ShowMsg(1168);
            return;
        }
        m_rows.append(newClient(kindOfPage(m_page), core::golPub().option.disFAAut_ID));
        // A new row stays on show whatever the find says, so the operator sees what he types.
        showRowsOfPage(-1);
        if (QWidget* code = editor(m_page, QStringLiteral("C_ID"))) {
            // The code field is on the first inner tab, which has to be in front for the field to
            // take the focus.
            pcMain->currentWidget()->findChild<QTabWidget*>()->setCurrentIndex(0);
            code->setFocus();
        }
    });
}

// Saves the changed rows of the page together, not just the current one. Without the right or
// without a change it ends before touching the database.
void TFrmBaseClient::btnSaveClick()
{
    if (!guarded([&] { core::CheckRight(core::kRightSave, rightsMask(), true); }) || !pending())
        return;
    const int at = currentIndex();
    const qint64 keep = at >= 0 ? m_rows[at].key : 0;
    // Key and card number are taken before the save. A new client "A017" has no usable key yet; if
    // the save gives it 310, the loop below finds 310 by that number and the row stays current.
    const QString code = at >= 0 ? valueOf(m_rows[at], QStringLiteral("C_ID")).toString() : QString();
    if (core::guardedSave([&] { saveClients(core::golPub().db(), m_rows); }) != core::SaveOutcome::Saved)
        return;
    // A row saved for the first time got its key now: found again by its card number.
    qint64 key = keep;
    if (key <= 0)
        for (const PendingRow& r : std::as_const(m_rows))
            if (valueOf(r, QStringLiteral("C_ID")).toString() == code)
                key = r.key;
    guarded([&] { showRowsOfPage(key); });
}

void TFrmBaseClient::btnCancelClick()
{
    // The key is read before loadPage replaces the rows, so the cursor returns to the same client
    // if it is stored.
    guarded([&] { loadPage(currentKey()); });
}

void TFrmBaseClient::btnDeleteClick()
{
    guarded([&] {
        core::CheckRight(core::kRightDelete, rightsMask(), true);
        const int i = currentIndex();
        if (i < 0 || !core::ShowMsg(1031, true))
            return;
        // Kept so that a refused deletion can be undone in memory and the list still agrees with
        // the database.
        const QList<PendingRow> before = m_rows;
        // A client never saved is simply dropped; a stored one is marked, and saveClients carries
        // the deletion out.
        if (m_rows[i].state == State::Inserted)
            m_rows.removeAt(i);
        else
            m_rows[i].state = State::Deleted;
        try {
            saveClients(core::golPub().db(), m_rows);
        } catch (const core::UserError&) {
            // A UserError goes on with its own text, while other database errors get the general
            // message. The narrower type has to be caught first.
            m_rows = before;
            throw;
        } catch (const core::Error&) {
            m_rows = before;
            core::ShowMsg(1032);
            return;
        }
        showRowsOfPage(0);
    });
}

void TFrmBaseClient::btnColSetClick()
{
    guarded([&] {
        if (core::GridColumnSetup(dictName(m_page)))
            core::ApplyGridDict(m_pages[m_page].grid, dictName(m_page));
    });
}

void TFrmBaseClient::btnPrintDesignClick()
{
    guarded([&] {
        core::CheckRight(core::kRightPrint, rightsMask(), true);
        core::OpenPrintDesign(kTagClients, rightsMask(), this);
    });
}

void TFrmBaseClient::btnPrintClick()
{
    guarded([&] {
        core::CheckRight(core::kRightPrint, rightsMask(), true);
        core::PrintByTemplate(kTagClients, this);
    });
}

void TFrmBaseClient::exportClick(int kind)
{
    guarded([&] {
        core::CheckRight(core::kRightExport, rightsMask(), true);
        core::ExportGrid(m_pages[m_page].grid, kind);
    });
}

// The state filter and the find replace each other.
void TFrmBaseClient::stateClick(const QString& radio)
{
    guarded([&] {
        m_finds.clear();
        // The comparison is with the radio's caption, so renaming a radio in the form changes what
        // it does.
        m_state = radio == QStringLiteral("停用") || radio == QStringLiteral("挂失") ? radio : QString();
        showRowsOfPage(currentKey());
    });
}

void TFrmBaseClient::findClick()
{
    guarded([&] {
        const Page& p = m_pages[m_page];
        m_finds.clear();
        m_state.clear();
        // Only filled fields take part; with all of them empty the whole page is shown again.
        for (int n = 0; n < p.finds.size(); ++n)
            if (!p.finds[n]->text().isEmpty())
                m_finds.append({p.findColumns[n], p.finds[n]->text()});
        showRowsOfPage(currentKey());
    });
}

// ---------------------------------------------------------------- member card buttons

void TFrmBaseClient::btnReadCardClick()
{
    guarded([&] {
        QString text;
        core::SwipeVIPCard(core::golPub(), core::frameDataModule(), true, false, false, text, this);
        if (text.isEmpty())
            return;
        // Searches all loaded rows, including those the current filter hides.
        const int i = clientIndexByCardText(m_rows, text);
        if (i < 0) {
            core::ShowMsg(1167);
            return;
        }
        // The holder of the card is hidden, so the filters are dropped to bring him into view. The
        // index stays good, as showing rows does not reorder m_rows.
        if (!m_shown.contains(i)) {
            m_finds.clear();
            m_state.clear();
            rbAll->setChecked(true);
            showRowsOfPage(m_rows[i].key);
        }
        selectIndex(i);
    });
}

void TFrmBaseClient::btnRechargeClick()
{
    guarded([&] {
        core::CheckRight(core::kRightAdd, rightsMask(), true);
        // An unsaved edit is turned away because the reload after recharging would discard it.
        if (currentEditing()) {
            core::ShowMsg(1168);
            return;
        }
        const int i = currentIndex();
        if (i < 0 || valueOf(m_rows[i], QStringLiteral("C_ID")).toString().isEmpty())
            return;
        core::OpenFunction(kTagVIPRecharge);
        // The recharge may have changed the balance in the database, so the page is read again.
        loadPage(currentKey());
    });
}

void TFrmBaseClient::btnQueryClick()
{
    guarded([&] {
        core::CheckRight(core::kRightAdd, rightsMask(), true);
        if (currentEditing()) {
            core::ShowMsg(1168);
            return;
        }
        const int i = currentIndex();
        if (i < 0 || valueOf(m_rows[i], QStringLiteral("C_ID")).toString().isEmpty())
            return;
        core::OpenFunction(kTagVIPQuery);
    });
}

// Gives the current client a card in one of two ways. With a card device present, a separate
// screen is opened with the client's number; otherwise the text of a swiped card is linked to the
// client here.
void TFrmBaseClient::btnWriteCardClick()
{
    guarded([&] {
        const int i = currentIndex();
        if (i < 0)
            return;
        // A card links to a saved row only, and the link writes at once.
        if (m_rows[i].key <= 0 || currentEditing()) {
            core::ShowMsg(1168);
            return;
        }
        core::Db& db = core::golPub().db();
        const qint64 key = m_rows[i].key;
        if (platform::cardReader().devicePresent()) {
            std::unique_ptr<core::TFrmBase> form(core::createFunctionScreen(kScreenOpeVIPCard));
            if (auto* card = dynamic_cast<TFrmBaseOpeVIPCard*>(form.get())) {
                card->C_ID = valueOf(m_rows[i], QStringLiteral("C_ID")).toString();
                // unique_ptr owns this window. If it also deleted itself on closing, it would be
                // freed twice.
                card->setAttribute(Qt::WA_DeleteOnClose, false);
                card->exec();
            }
        } else {
            QString text;
            core::SwipeVIPCard(core::golPub(), core::frameDataModule(), false, false, false, text, this);
            if (text.isEmpty())
                return;
            // A text that already has a holder is reported, and nothing is written.
            if (cardTextHolder(db, text, key)) {
                core::ShowMsg(1173);
                return;
            }
            // The client has a card text already, so replacing it needs the user's consent.
            if (!valueOf(m_rows[i], QStringLiteral("CCIP")).toString().isEmpty() && !core::ShowMsg(1174, true))
                return;
            try {
                linkCardText(db, key, text);
            } catch (const core::UserError&) {
                throw;
            } catch (const core::Error&) {
                core::ShowMsg(1176);
                return;
            }
            core::ShowMsg(1175);
        }
        // The card text (and what else changed) as the database holds it now.
        for (const PendingRow& fresh : loadClients(db, kindOfPage(m_page)))
            if (fresh.key == key)
                m_rows[i] = fresh;
        // Just this one row was read afresh, which leaves unsaved edits of other clients in place.
        showRowsOfPage(key);
    });
}

void TFrmBaseClient::btnServerManClick()
{
    guarded([&] {
        if (currentIndex() < 0)
            return;
        tableservice::TFrmBaseSelServerMan dlg(core::golPub().db(), this);
        dlg.exec();
        if (!dlg.confirmed())
            return;
        setValue(QStringLiteral("B_EmployeeAut_ID"), dlg.employee()->integer(QStringLiteral("Aut_ID")));
        // setValue stores the key and updates the grid but not the editor, whose name is looked up
        // here.
        fillEditors();
    });
}

// ---------------------------------------------------------------- photo

void TFrmBaseClient::showPhoto()
{
    const int i = currentIndex();
    // Stays empty without a client, without a readable picture and on the other pages, which
    // clears the previous photo.
    QPixmap pix;
    if (i >= 0 && m_page == 0)
        pix.loadFromData(valueOf(m_rows[i], QStringLiteral("photoimg")).toByteArray());
    imgPhoto->setPixmap(pix);
}

void TFrmBaseClient::loadPhoto()
{
    guarded([&] {
        if (currentIndex() < 0)
            return;
        const QString file = core::askFile(core::Prompter::FileMode::Open, QString(),
                                           QStringLiteral("图片 (*.jpg *.jpeg *.png *.bmp)"));
        if (file.isEmpty())
            return;
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            throw core::UserError(QStringLiteral("无法读取图片 %1").arg(file));
        const QByteArray bytes = f.readAll();
        QPixmap pix;
        // Decoded only to make sure it is a picture. The row gets the file's own bytes, which are
        // written with the next save.
        if (!pix.loadFromData(bytes))
            throw core::UserError(QStringLiteral("%1 不是图片").arg(file));
        setValue(QStringLiteral("photoimg"), bytes);
        showPhoto();
    });
}

void TFrmBaseClient::clearPhoto()
{
    guarded([&] {
        setValue(QStringLiteral("photoimg"), QVariant());
        showPhoto();
    });
}

// ---------------------------------------------------------------- group members

void TFrmBaseClient::loadMembers()
{
    const qint64 group = currentKey();
    if (group == m_membersOf)
        return;
    m_membersOf = group;
    guarded([&] { m_members = loadGroupMembers(core::golPub().db(), group); });
    showMembers();
}

void TFrmBaseClient::showMembers()
{
    QList<QVariantList> values;
    for (const PendingRow& m : std::as_const(m_members)) {
        QVariantList v;
        for (const QString& c : kMemberColumns)
            v << valueOf(m, c);
        values << v;
    }
    tableservice::showValues(m_memberGrid, values, memberFields());
}

void TFrmBaseClient::btnMemberAddClick()
{
    guarded([&] {
        core::CheckRight(core::kRightAdd, rightsMask(), true);
        m_members.append(newGroupMember(currentKey()));
        showMembers();
        // The new member was appended, so it is the last row.
        m_memberGrid->setCurrentRow(int(m_members.size()) - 1);
        m_memberGrid->view()->setFocus();
    });
}

void TFrmBaseClient::btnMemberSaveClick()
{
    if (!guarded([&] { core::CheckRight(core::kRightSave, rightsMask(), true); }))
        return;
    if (core::guardedSave([&] { saveGroupMembers(core::golPub().db(), m_members); }) == core::SaveOutcome::Saved)
        showMembers();
}

void TFrmBaseClient::btnMemberCancelClick()
{
    // Forces the read in loadMembers, which would otherwise see the same group and keep the edits.
    m_membersOf = -1;
    loadMembers();
}

void TFrmBaseClient::btnMemberDeleteClick()
{
    guarded([&] {
        core::CheckRight(core::kRightDelete, rightsMask(), true);
        const int row = m_memberGrid->currentRow();
        if (row < 0 || row >= m_members.size() || !core::ShowMsg(1031, true))
            return;
        // A stored member is deleted in the database at once, without waiting for the save; one
        // never saved is only dropped. The list is changed afterwards, so a failed deletion leaves
        // the member in it.
        if (m_members[row].key > 0)
            deleteGroupMember(core::golPub().db(), m_members[row].key);
        m_members.removeAt(row);
        showMembers();
    });
}

void TFrmBaseClient::btnAgreementClick()
{
    guarded([&] {
        if (!groupHasAgreement(core::golPub().db(), currentKey()))
            core::ShowMsg(1172);
    });
}

} // namespace stock
