/*
 * Runs a dialog that lists tables by state, type and part of the code, and returns the codes of
 * the checked ones. The constructor puts the fixed conditions into m_query; reload() adds the
 * three filters, queries and rebuilds the list whenever one of them changes. Check marks live only
 * in the list items, so each reload drops them, and presets must come after filter changes.
 * btnOKClick() turns the marks into m_codes and m_result, while Enter in the type list sets
 * m_result alone and leaves the dialog unconfirmed.
 */
#include "tableservice/screens/UBaseSelRoom.h"

#include "tableservice/logic/TableBoard.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tableservice {

namespace {

// The position in this list is cast to ChooserQuery::State in reload(), so the order must match
// that enum.
const QStringList kChoices = {QStringLiteral("全部"), QStringLiteral("空闲"), QStringLiteral("预订"),
                              QStringLiteral("使用")};
const QString kAllTypes = QStringLiteral("全部类型");

QPushButton* button(QWidget* parent, const QString& name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Keeps Enter in the dialog's fields from pressing one of these buttons.
    b->setAutoDefault(false);
    return b;
}

} // namespace

TFrmBaseSelRoom::TFrmBaseSelRoom(core::Db& db, const QString& excluded, const QDateTime& reservationTime,
                                 const core::Money& orderHour, QWidget* parent)
    : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("FrmBaseSelRoom"));
    m_query.excluded = excluded;
    m_query.reservationTime = reservationTime;
    m_query.orderHour = orderHour;
    QString caption = QStringLiteral("选择房台");
    // The time appears in the title only when the chooser was opened for a reservation; the
    // default argument is an invalid QDateTime.
    if (reservationTime.isValid())
        caption += QStringLiteral(" 时间为 ") + reservationTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    setWindowTitle(caption);

    auto* top = new QVBoxLayout(this);
    auto* filters = new QHBoxLayout;
    m_state = new QComboBox(this);
    m_state->setObjectName(QStringLiteral("cbxState"));
    m_state->addItems(kChoices);
    // Starts on "空闲". Like the other initial values it is set before the signals are connected, so
    // that opening the dialog queries the tables once, in the reload() at the end.
    m_state->setCurrentIndex(1);
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("edtCode"));
    m_code->installEventFilter(this);
    filters->addWidget(new QLabel(QStringLiteral("状态"), this));
    filters->addWidget(m_state);
    filters->addWidget(new QLabel(QStringLiteral("房台号"), this));
    filters->addWidget(m_code);
    top->addLayout(filters);

    auto* lists = new QHBoxLayout;
    m_types = new QListWidget(this);
    m_types->setObjectName(QStringLiteral("grdType"));
    m_types->addItem(kAllTypes);
    for (const RoomType& t : loadRoomTypes(db))
        m_types->addItem(t.name);
    m_types->setCurrentRow(0);
    m_types->installEventFilter(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstRoom"));
    lists->addWidget(m_types, 1);
    lists->addWidget(m_list, 3);
    top->addLayout(lists, 1);

    auto* buttons = new QHBoxLayout;
    m_num = new QSpinBox(this);
    m_num->setObjectName(QStringLiteral("edtNum"));
    m_num->setRange(1, 999);
    m_num->setValue(1);
    buttons->addWidget(new QLabel(QStringLiteral("房台数"), this));
    buttons->addWidget(m_num);
    QPushButton* autoPick = button(this, QStringLiteral("btnAuto"), QStringLiteral("自动安排"));
    QPushButton* clear = button(this, QStringLiteral("btnClear"), QStringLiteral("清除(F8)"));
    QPushButton* ok = button(this, QStringLiteral("btnOK"), QStringLiteral("确定(F4)"));
    QPushButton* close = button(this, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    buttons->addWidget(autoPick);
    buttons->addWidget(clear);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(close);
    top->addLayout(buttons);

    connect(m_state, &QComboBox::currentIndexChanged, this, &TFrmBaseSelRoom::reload);
    connect(m_types, &QListWidget::currentRowChanged, this, &TFrmBaseSelRoom::reload);
    connect(m_code, &QLineEdit::textChanged, this, &TFrmBaseSelRoom::reload);
    connect(autoPick, &QPushButton::clicked, this, &TFrmBaseSelRoom::btnAutoClick);
    connect(clear, &QPushButton::clicked, this, &TFrmBaseSelRoom::btnClearClick);
    connect(ok, &QPushButton::clicked, this, &TFrmBaseSelRoom::btnOKClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    new QShortcut(QKeySequence(Qt::Key_F4), this, [this] { btnOKClick(); });
    new QShortcut(QKeySequence(Qt::Key_F8), this, [this] { btnClearClick(); });
    reload();
}

// A text that is not in kChoices is ignored. A real change of index reloads the list through the
// combo box's signal and so clears the check marks; call this before presetCount().
void TFrmBaseSelRoom::setStateChoice(const QString& choice)
{
    const int i = kChoices.indexOf(choice);
    if (i >= 0)
        m_state->setCurrentIndex(i);
}

// Zero or less leaves count and marks alone. Numbers above 999 are cut to the spin box's range
// before the entries are checked.
void TFrmBaseSelRoom::presetCount(int n)
{
    if (n <= 0)
        return;
    m_num->setValue(n);
    btnAutoClick();
}

void TFrmBaseSelRoom::reload()
{
    // A combo box without a selection gives -1, which becomes 0, the first choice.
    m_query.state = ChooserQuery::State(qMax(0, m_state->currentIndex()));
    const QListWidgetItem* type = m_types->currentItem();
    // "全部类型" is an entry of the list and not a type, so it goes into the query as an empty name,
    // meaning no type filter.
    m_query.typeName = type && type->text() != kAllTypes ? type->text() : QString();
    m_query.codePart = m_code->text().trimmed();
    m_list->clear();
    for (const ChooserTable& t : loadChooserTables(m_db, m_query)) {
        auto* item = new QListWidgetItem(t.caption(), m_list);
        // An item shows a check box only once it has a check state, so the state is set even
        // though nothing is checked yet.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // Gives Enter in the type list a current table to return.
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
}

// Replaces marks made by hand. With 3 in the spin box and 5 tables listed, rows 0 to 2 are checked
// and rows 3 and 4 unchecked; a number above the list's length checks them all.
void TFrmBaseSelRoom::btnAutoClick()
{
    for (int i = 0; i < m_list->count(); ++i)
        m_list->item(i)->setCheckState(i < m_num->value() ? Qt::Checked : Qt::Unchecked);
}

void TFrmBaseSelRoom::btnClearClick()
{
    for (int i = 0; i < m_list->count(); ++i)
        m_list->item(i)->setCheckState(Qt::Unchecked);
}

// Confirms even when nothing is checked; m_codes and m_result are then both empty. Otherwise
// m_result is the first checked code in list order.
void TFrmBaseSelRoom::btnOKClick()
{
    m_confirmed = true;
    m_codes.clear();
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->checkState() == Qt::Checked)
            m_codes << chooserCode(m_list->item(i)->text());
    m_result = m_codes.value(0);
    // The list is left showing only what was chosen.
    for (int i = m_list->count() - 1; i >= 0; --i)
        if (m_list->item(i)->checkState() != Qt::Checked)
            delete m_list->takeItem(i);
    accept();
}

// Sees the keys of the code box and the type list before they do. Returning true stops the key
// there, so Esc does not also reach QDialog and close the chooser.
bool TFrmBaseSelRoom::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (watched == m_code) {
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_list->setFocus();
                return true;
            }
            if (key == Qt::Key_Escape) {
                // The first Esc empties the box, which reloads the list through textChanged; Esc
                // in an empty box closes.
                if (m_code->text().isEmpty())
                    reject();
                else
                    m_code->clear();
                return true;
            }
        } else if (watched == m_types) {
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // m_codes and m_confirmed stay untouched here, so a caller that wants this table
                // must read result() although the dialog was rejected.
                if (const QListWidgetItem* cur = m_list->currentItem())
                    m_result = chooserCode(cur->text());
                reject();
                return true;
            }
            if (key == Qt::Key_Escape) {
                m_code->setFocus();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tableservice
