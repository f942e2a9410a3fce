// The grid column dictionary dit_Grid: applying a stored layout to a grid, saving it back and copying it between the local file and the business catalog.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/GridFormat.h"
#include "core/logic/Statement.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace core {

// One column of a grid as the dictionary sees it. The screens' grid hands these over in
// its present visual order and takes them back in the order the dictionary gives.
struct GridColumnState
{
    QString field;
    QString title;
    bool visible = true;
    int width = 0;                              // pixels; 0 leaves the grid's own width
    ColumnFormat format = ColumnFormat::Text;
    ColumnFormat baseFormat = ColumnFormat::Text;   // the screen's format when the dictionary sets none
    FooterKind footer = FooterKind::None;
    bool tabStop = true;
    bool readOnly = false;
    int dataType = 1;                           // 1 text, 2 number, 3 date
};

// A row of dit_Grid.
struct GridDictRow
{
    qint64 Aut_ID = 0;
    QString TableName, Fileld;
    int DataType = 0;
    QString Caption, ECaption, FCaption, CusterCaption;
    bool isShow = false;
    int isOrder = 0;
    int iWidth = 0;
    bool isMoney = false, isGridMoney = false, isLable = false, isFoot = false, isSum = false,
         isCount = false, isCursor = false, isSet = false, isReadOnly = false;

    static GridDictRow fromRow(const Row& r);
};

// The back office keeps its dictionary in the local file; the front desks keep theirs in
// the business catalog and, where a grid name has rows, show only the columns listed.
enum class GridDictVariant { BackOffice, FrontDesk };

// The rows of a grid name, in isOrder order.
QList<GridDictRow> readGridDict(Db& dict, const QString& name);

// Applies the stored layout of `name` to columns given in their present order and answers
// them in their new order. A name without rows is seeded with one row per column, in the
// present order, holding what the grid shows now, so the next opening looks the same.
// Rows for fields the grid lacks are ignored; fields match without case (PostgreSQL gives
// them in lower case).
QList<GridColumnState> ApplyGridDict(Db& dict, const QString& name,
                                     const QList<GridColumnState>& present,
                                     GridDictVariant variant = GridDictVariant::BackOffice);

// Stores, on every row of `name` whose field the grid has, the column's present position
// (index in `present`, which is in visual order) and width.
void SaveGridDict(Db& dict, const QString& name, const QList<GridColumnState>& present);

// Copies the rows of `name` with a caption from the business catalog to the local file
// (toLocal) or back, editing the target row of the same field or adding one.
void CopyGridDict(Db& local, Db& business, bool toLocal, const QString& name);

// Writes the rows edited in the column settings: rows with a key are updated, rows without
// one added, `deleted` keys removed; all in one transaction.
void saveGridDictRows(Db& dict, const QList<GridDictRow>& rows, const QList<qint64>& deleted);

// The column settings' rows of a grid name for its grid to read: the dit_Grid columns given
// (names kept in code), in isOrder order.
Statement gridColumnSettingsStatement(const QString& name, const QStringList& columns);

// Ticking a flag of the column settings. A sum on a column that is not a number is refused
// with `message`; a sum, a label or a count turns the footer on.
struct GridColTick
{
    bool accepted = true;
    bool footOn = false;
    QString message;
};
GridColTick tickGridColFlag(const QString& flag, bool on, int dataType);

} // namespace core
