/*
 * Fills the follow-up screens' line grid and header fields from database rows, and keeps track of
 * the current line. FollowUpLineList holds the rows it loaded and passes them to
 * showFollowUpLines, so a grid row number is also an index into m_lines. The current line lives in
 * the grid's view alone; across a reload it is found again by its Aut_ID.
 */
#include "tableservice/screens/FollowUpLines.h"

#include "core/logic/Money.h"
#include "core/screens/DataGrid.h"
#include "tableservice/logic/TableBoard.h"

#include <QLineEdit>

#include <iterator>

namespace tableservice {

namespace {

struct LineColumn
{
    const char* field;
    const char* title;
    core::ColumnFormat format;
};

using F = core::ColumnFormat;

// The shown columns in their order; the keys after them are hidden.
const LineColumn kLineColumns[] = {
    {"No", "序号", F::Text},           {"C_ID", "编号", F::Text},          {"C_Name", "出品名称", F::Text},
    {"Unit", "单位", F::Text},         {"SPrice", "单价", F::Money},       {"JPrice", "加工费", F::Money},
    {"AddPrice", "另加", F::Money},    {"Amount", "下单", F::Quantity},    {"SongAmount", "送", F::Quantity},
    {"TuiAmount", "退", F::Quantity},  {"FeiAmount", "废", F::Quantity},   {"ChuPinAmount", "出品", F::Quantity},
    {"NoCPAmount", "未出", F::Quantity}, {"TypeName", "类别", F::Text},    {"XDate", "下单时间", F::DateTime},
    {"JGWay", "原品注", F::Text},      {"Remark", "新品注", F::Text},      {"Operator", "下单人", F::Text},
    {"isPrint", "厨打", F::Check},     {"isTaoCan", "套餐", F::Check},     {"Remark1", "备注", F::Text},
};
const LineColumn kOutputColumn = {"isChuPin", "出品", F::Check};
const char* const kHiddenColumns[] = {"Aut_ID", "B_TaoCanAut_ID", "isPrice"};

// Gives the grid a typed value for the column's format: amounts and quantities as doubles by way
// of Money, dates as date-times, flags as 1 or 0. Other formats pass the stored value on.
QVariant shownValue(const core::Row& line, const QString& field, core::ColumnFormat format)
{
    const QVariant v = line.value(field);
    switch (format) {
    case F::Money:
    case F::Quantity:
        return core::Money::fromVariant(v).toDouble();
    case F::DateTime:
        return line.dateTime(field);
    case F::Check:
        return line.flag(field) ? 1 : 0;
    default:
        return v;
    }
}

} // namespace

void showFollowUpLines(core::DataGrid* grid, const core::Rows& lines, bool withOutputFlag)
{
    QList<LineColumn> shown(std::begin(kLineColumns), std::end(kLineColumns));
    // Goes in before the hidden keys: with the 21 standard columns it takes index 21 and the keys
    // start at 22, otherwise at 21. The column setup below tells shown from hidden by that border.
    if (withOutputFlag)
        shown << kOutputColumn;
    QStringList fields;
    for (const LineColumn& c : shown)
        fields << QString::fromLatin1(c.field);
    for (const char* f : kHiddenColumns)
        fields << QString::fromLatin1(f);
    QList<QVariantList> rows;
    for (const core::Row& line : lines) {
        QVariantList v;
        for (const LineColumn& c : shown)
            v << shownValue(line, QString::fromLatin1(c.field), c.format);
        for (const char* f : kHiddenColumns)
            v << line.value(QString::fromLatin1(f));
        rows << v;
    }
    // Has to be asked before setRows, which gives the grid its columns. Later fills leave titles
    // and formats alone, so one grid should keep the same withOutputFlag throughout.
    const bool first = grid->model()->columnCount() == 0;
    grid->setRows(fields, rows);
    if (!first)
        return;
    QList<core::GridColumnState> cols = grid->columnStates();
    for (int i = 0; i < cols.size(); ++i) {
        if (i < shown.size()) {
            cols[i].title = QString::fromUtf8(shown[i].title);
            cols[i].format = cols[i].baseFormat = shown[i].format;
        } else {
            cols[i].visible = false;
        }
    }
    grid->setColumnStates(cols);
}

void showFollowUpHeader(QWidget* form, const std::optional<core::Row>& header)
{
    static const char* const texts[] = {"R_ID", "R_Name", "BNo", "XType", "X_ID", "MNum"};
    static const char* const amounts[] = {"XFTotal", "ZDXFMoney", "RoomTotal", "Pay", "ServerMoney", "TeaMoney", "JGMoney", "Total"};
    // Yields null when the form has no such line edit, which is why each use tests it first.
    const auto field = [form](const char* column) {
        return form->findChild<QLineEdit*>(QStringLiteral("edt") + QString::fromLatin1(column));
    };
    for (const char* c : texts)
        if (QLineEdit* e = field(c))
            e->setText(header ? header->text(QString::fromLatin1(c)) : QString());
    for (const char* c : amounts)
        if (QLineEdit* e = field(c))
            e->setText(header ? header->money(QString::fromLatin1(c)).toString(2) : QString());
    if (QLineEdit* e = field("X_Date"))
        e->setText(header ? header->dateTime(QStringLiteral("X_Date")).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString());
}

void FollowUpLineList::load(core::Db& db, qint64 billKey)
{
    // Taken before m_lines is replaced, because currentId looks the grid's row up in the old
    // lines.
    const qint64 was = currentId();
    m_lines = billKey != 0 ? loadAllBillLines(db, billKey) : core::Rows();
    showFollowUpLines(m_grid, m_lines, m_withOutputFlag);
    select(was);
}

const core::Row* FollowUpLineList::current() const
{
    const int row = m_grid->currentRow();
    // The pointer leads into m_lines and holds only until the next load.
    return row >= 0 && row < m_lines.size() ? &m_lines[row] : nullptr;
}

qint64 FollowUpLineList::currentId() const
{
    const core::Row* line = current();
    return line ? line->integer(QStringLiteral("Aut_ID")) : 0;
}

void FollowUpLineList::select(qint64 lineId)
{
    // Starts from the fallback: the first line, or -1 for an empty list, which setCurrentRow
    // ignores. A key of 0 from a list that had no current line therefore ends on the first line.
    int row = m_lines.isEmpty() ? -1 : 0;
    for (int i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].integer(QStringLiteral("Aut_ID")) == lineId)
            row = i;
    setCurrentRow(row);
}

void FollowUpLineList::step(int by)
{
    // With 5 lines, row 3 and a step of 4 give 7, held to 4. The empty list is kept out because
    // its upper bound would be -1, below the lower one.
    if (!m_lines.isEmpty())
        setCurrentRow(qBound(0, m_grid->currentRow() + by, int(m_lines.size()) - 1));
}

void FollowUpLineList::setCurrentRow(int row)
{
    if (row >= 0)
        m_grid->view()->setCurrentIndex(m_grid->model()->index(row, 0));
}

} // namespace tableservice
