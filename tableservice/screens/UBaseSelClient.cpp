/*
 * Runs a dialog that searches three kinds of customers on three tabs and hands back one of them,
 * or a contact person of a group, in m_chosen. The constructor builds all the tabs, but openPage()
 * queries a tab only when it first becomes current. After that, an edit in a search box runs
 * search(), which reads the current tab's boxes, fills its list and, for groups, goes on to
 * loadContacts(). Choosing ends in chooseFrom(), which stores the customer before accept(). Tab
 * index, ClientPage value and the index into m_grids and m_opened are one number, so tab order and
 * enum must stay in step.
 */
#include "tableservice/screens/UBaseSelClient.h"

#include "core/logic/Guard.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GridServices.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tableservice {

namespace {

struct BoxDef
{
    // Half of the key in m_boxes. search() asks for the same spelling, so a change here without
    // one there makes that box read as empty.
    const char* field;
    const char* caption;
};

// Pages may leave fields out: members have no "aName" box, for example, and search() then sends an
// empty text for it. "code" is on all three pages because openPage() puts the focus there.
QList<BoxDef> boxesOf(ClientPage page)
{
    switch (page) {
    case ClientPage::Regular:
        return {{"code", "编号"}, {"name", "名称"}, {"aName", "简称"}, {"tel", "电话"}, {"carNo", "车牌"}};
    case ClientPage::Members:
        return {{"code", "卡号"}, {"name", "名称"}, {"tel", "电话"}, {"carNo", "车牌"}};
    case ClientPage::Groups:
        return {{"code", "编号"}, {"name", "名称"}, {"aName", "简称"}, {"linkMan", "联系人"}, {"tel", "电话"}};
    }
    return {};
}

} // namespace

TFrmBaseSelClient::TFrmBaseSelClient(core::Db& db, ClientPage page, QWidget* parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("FrmBaseSelClient"));
    setWindowTitle(QStringLiteral("选择客户"));
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    m_pages->addTab(buildPage(ClientPage::Regular), QStringLiteral("普通客户"));
    m_pages->addTab(buildPage(ClientPage::Members), QStringLiteral("会员"));
    m_pages->addTab(buildPage(ClientPage::Groups), QStringLiteral("团体"));

    auto* ok = new QPushButton(QStringLiteral("确定(F4)"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in a search box
    // would then press one.
    for (QPushButton* b : {ok, close})
        b->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &TFrmBaseSelClient::btnOKClick);
    connect(close, &QPushButton::clicked, this, &TFrmBaseSelClient::btnCloseClick);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(close);
    auto* all = new QVBoxLayout(this);
    all->addWidget(m_pages, 1);
    all->addLayout(buttons);
    resize(820, 540);

    // Connected only after the tabs are in, since adding the first tab already emits
    // currentChanged and would load page 0 even when another page was asked for.
    connect(m_pages, &QTabWidget::currentChanged, this, &TFrmBaseSelClient::openPage);
    m_pages->setCurrentIndex(int(page));
    // setCurrentIndex() emits nothing when the page is already current, as with page 0, so the
    // first load needs this direct call. For the other pages it is a second call, and m_opened
    // keeps it from querying again.
    openPage(int(page));
}

// Registers what it builds in m_boxes and m_grids, and for groups in m_contacts, where the rest of
// the class finds it. The sheet has no parent until addTab() takes it over.
QWidget* TFrmBaseSelClient::buildPage(ClientPage page)
{
    const int n = int(page);
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("TabSheet%1").arg(n));
    auto* boxes = new QHBoxLayout;
    for (const BoxDef& b : boxesOf(page)) {
        auto* label = new QLabel(QString::fromUtf8(b.caption), sheet);
        auto* edit = new QLineEdit(sheet);
        edit->setObjectName(QStringLiteral("edt%1%2").arg(QString::fromLatin1(b.field)).arg(n));
        boxes->addWidget(label);
        boxes->addWidget(edit, 1);
        // The contact person box of the groups page, for example, is stored under "2/linkMan";
        // searchBox() must build the same key.
        m_boxes.insert(QStringLiteral("%1/%2").arg(n).arg(QString::fromLatin1(b.field)), edit);
        connect(edit, &QLineEdit::textChanged, this, &TFrmBaseSelClient::search);
        // The grid does not exist yet at this point, so the lambda looks it up in m_grids when
        // Enter is pressed.
        connect(edit, &QLineEdit::returnPressed, this, [this, n] { m_grids[n]->view()->setFocus(); });
    }
    auto* grid = new core::DataGrid(sheet);
    grid->setObjectName(QStringLiteral("grdClient%1").arg(n));
    m_grids[n] = grid;
    auto* lay = new QVBoxLayout(sheet);
    lay->addLayout(boxes);
    if (page == ClientPage::Groups) {
        m_contacts = new core::DataGrid(sheet);
        m_contacts->setObjectName(QStringLiteral("grdContact"));
        auto* split = new QSplitter(Qt::Vertical, sheet);
        split->addWidget(grid);
        split->addWidget(m_contacts);
        lay->addWidget(split, 1);
        connect(grid->view(), &QAbstractItemView::clicked, this, [this] { loadContacts(); });
        connect(m_contacts, &core::DataGrid::rowActivated, this, [this] { chooseFrom(m_contacts, true); });
    } else {
        lay->addWidget(grid, 1);
    }
    connect(grid, &core::DataGrid::rowActivated, this, [this, grid] { chooseFrom(grid, false); });
    return sheet;
}

// Gives for example "FrmBaseSelClient2" for the groups page. Loading and saving a layout both use
// this name, so changing the object name cuts the link to layouts already kept.
QString TFrmBaseSelClient::dictName(ClientPage page) const
{
    return objectName() + QString::number(int(page));
}

ClientPage TFrmBaseSelClient::page() const
{
    return ClientPage(m_pages->currentIndex());
}

// Returns null for a field the page does not have; callers must test for it.
QLineEdit* TFrmBaseSelClient::searchBox(ClientPage page, const QString& field) const
{
    return m_boxes.value(QStringLiteral("%1/%2").arg(int(page)).arg(field));
}

void TFrmBaseSelClient::openPage(int index)
{
    if (index < 0 || index > 2)
        return;
    if (!m_opened[index]) {
        // Set before the query runs, so a page whose first search fails is not loaded again on the
        // next visit; editing one of its boxes starts a new search.
        m_opened[index] = true;
        search();
        core::guarded([&] { core::ApplyGridDict(m_grids[index], dictName(ClientPage(index))); });
    }
    if (QLineEdit* first = searchBox(ClientPage(index), QStringLiteral("code")))
        first->setFocus();
}

// Works on the current page, whichever box sent the signal. The texts go to searchClients()
// together and untrimmed.
void TFrmBaseSelClient::search()
{
    const ClientPage p = page();
    ClientSearch s;
    auto text = [&](const char* field) {
        QLineEdit* e = searchBox(p, QString::fromLatin1(field));
        return e ? e->text() : QString();
    };
    s.code = text("code");
    s.name = text("name");
    s.aName = text("aName");
    s.tel = text("tel");
    s.carNo = text("carNo");
    s.linkMan = text("linkMan");
    core::guarded([&] {
        const core::Rows rows = searchClients(m_db, p, s);
        // The column order of the list: each row's values are appended in this order, and other
        // methods read them back by these names.
        const QStringList fields{QStringLiteral("Aut_ID"), QStringLiteral("C_ID"), QStringLiteral("C_Name"),
                                 QStringLiteral("aName"), QStringLiteral("Tel"), QStringLiteral("Mobile"),
                                 QStringLiteral("CarNo"), QStringLiteral("LinkMan")};
        QList<QVariantList> values;
        for (const core::Row& r : rows) {
            QVariantList v;
            for (const QString& f : fields)
                v.append(r.value(f));
            values.append(v);
        }
        core::DataGrid* grid = m_grids[int(p)];
        grid->setRows(fields, values);
        // Makes the first hit current, so that it can be chosen without selecting a row first.
        if (!values.isEmpty())
            grid->view()->setCurrentIndex(grid->model()->index(0, 0));
        // New group rows make the contact list stale, so it is refilled from the group that is now
        // current.
        if (p == ClientPage::Groups)
            loadContacts();
    });
}

// Without a current group the values stay empty, and setRows() below then clears the contacts of
// the group shown before.
void TFrmBaseSelClient::loadContacts()
{
    core::DataGrid* groups = m_grids[int(ClientPage::Groups)];
    const int row = groups->currentRow();
    QList<QVariantList> values;
    const QStringList fields{QStringLiteral("Aut_ID"), QStringLiteral("MName"), QStringLiteral("Tel")};
    if (row >= 0) {
        const qint64 group = groups->model()->value(row, QStringLiteral("Aut_ID")).toLongLong();
        core::guarded([&] {
            for (const core::Row& r : loadGroupContacts(m_db, group))
                values.append({r.value(QStringLiteral("Aut_ID")), r.value(QStringLiteral("MName")),
                               r.value(QStringLiteral("Tel"))});
        });
    }
    m_contacts->setRows(fields, values);
    if (!values.isEmpty())
        m_contacts->view()->setCurrentIndex(m_contacts->model()->index(0, 0));
}

// The only place that writes m_chosen, directly before accept(). A picker that is closed instead
// leaves it as it was constructed, so the caller has to look at the dialog's result.
void TFrmBaseSelClient::chooseFrom(core::DataGrid* grid, bool contact)
{
    const int row = grid->currentRow();
    // An empty list gives nothing and keeps the picker open.
    if (row < 0 || row >= grid->model()->totalRows())
        return;
    const auto customer = [](core::DataGrid* g, int r) {
        core::GridModel* m = g->model();
        return ChosenClient{m->value(r, QStringLiteral("Aut_ID")).toLongLong(), m->value(r, QStringLiteral("C_ID")).toString(),
                            m->value(r, QStringLiteral("C_Name")).toString()};
    };
    // A contact is not a customer of its own: the result joins the group's id, code and name with
    // the contact's name, so a current group row is required as well.
    if (contact) {
        core::DataGrid* groups = m_grids[int(ClientPage::Groups)];
        const int group = groups->currentRow();
        if (group < 0 || group >= groups->model()->totalRows())
            return;
        m_chosen = contactOf(customer(groups, group), grid->model()->value(row, QStringLiteral("MName")).toString());
    } else {
        m_chosen = customer(grid, row);
    }
    accept();
}

void TFrmBaseSelClient::btnOKClick()
{
    // On the groups page the contact person counts when the contact list has the focus;
    // otherwise the group itself is chosen.
    if (page() == ClientPage::Groups && m_contacts->view()->hasFocus())
        chooseFrom(m_contacts, true);
    else
        chooseFrom(m_grids[int(page())], false);
}

void TFrmBaseSelClient::btnCloseClick()
{
    reject();
}

// F4 acts as the OK button. Esc is left to QDialog, which rejects.
void TFrmBaseSelClient::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F4) {
        btnOKClick();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return;   // Enter belongs to the lists and the search boxes
    QDialog::keyPressEvent(e);
}

// accept() and reject() both end here, so column layouts are kept whether or not a customer was
// chosen. Pages never opened are skipped, since no layout was applied to their grids.
void TFrmBaseSelClient::done(int r)
{
    for (int i = 0; i < 3; ++i)
        if (m_opened[i])
            core::guarded([&] { core::SaveGridDict(m_grids[i], dictName(ClientPage(i))); });
    QDialog::done(r);
}

} // namespace tableservice
