// The cells of a table board in one widget of our own: no widget per table, so a floor of hundreds of tables rebuilds and paints at once; the back office's board and the front desk's touch board share it.
#pragma once
#include "tableservice/logic/TableBoard.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QHash>
#include <QPixmap>
#include <array>

namespace tableservice {

// How the cells look. The back office takes its sizes and switches from the options; a
// touch board sets bigger cells and fonts.
struct RoomCellStyle
{
    enum class Kind {
        Table,    // a table: state picture with ShowIcon, banquet mark, type name, code (and name)
        Shared,   // a shared party: state picture, "[card]", sub-table code
        Reception,    // the reception board: state picture with ShowIcon, type, "(seats)", code
        Touch,    // a touch board's table: state picture with ShowIcon, banquet mark,
                  // "type(guests)", "code(name)"
    };
    Kind kind = Kind::Table;
    int cellWidth = 70;
    int cellHeight = 60;
    std::array<QColor, kBoardStates> colors{};   // state s at s-1
    QColor otherState = QColor(Qt::lightGray);   // a state outside 1 .. 8
    bool showIcon = false;        // option ShowIcon (shared cells always show it)
    bool codeAndName = false;     // option PosPY: the code and the table's name on top
    int titlePoint = 12;          // the code line, bold
    int typePoint = 8;            // the type line (9 for a shared cell's card)
    int markPoint = 9;            // the banquet mark

    friend bool operator==(const RoomCellStyle&, const RoomCellStyle&) = default;
};

// A board of cells laid out in rows: columns = width div cell width, rows as many as the
// cells need; cells past the count stay blank. Cells are drawn from a cache keyed by what
// they show, so a refresh that changes a few tables repaints only those.
class TRoomBoard : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit TRoomBoard(QWidget* parent = nullptr);

    void setCellStyle(const RoomCellStyle& style);
    const RoomCellStyle& cellStyle() const { return m_style; }

    // Replaces the cells; the selection stays on its index while that is still a cell.
    // Answers whether anything shown changed.
    bool setCells(const QList<TRoomStatus>& cells);
    const QList<TRoomStatus>& cells() const { return m_cells; }
    int count() const { return int(m_cells.size()); }
    const TRoomStatus* cell(int index) const;

    int columnCount() const;
    int rowCount() const;
    // The cell index at a point of the viewport, -1 on a blank place.
    int indexAt(const QPoint& viewportPos) const;
    // Where a cell lies in the viewport (by grid position; also for blank places).
    QRect cellRect(int index) const;
    // The index under a grid position (column, row), which may be past the count.
    int indexOf(int column, int row) const { return column + row * columnCount(); }

    int selectedIndex() const { return m_selected; }
    // Selects and shows a cell; -1 clears the selection.
    void setSelectedIndex(int index);
    void clearSelection() { setSelectedIndex(-1); }

    // Scrolls by whole rows of cells (negative: up), as a touch board's scroll keys do.
    void scrollRows(int rows);

    // The picture of a state (the board draws it with ShowIcon).
    static QPixmap statePicture(int state);

signals:
    // A press on a cell (index of the cell) or on a blank place (-1).
    void cellPressed(int index);
    void cellActivated(int index);                 // double click or Enter
    void cellMenuRequested(int index, const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateScrollBar();
    QColor colorOf(int state) const;
    QPixmap renderCell(const TRoomStatus& c) const;
    const QPixmap& cachedCell(const TRoomStatus& c);
    // The picture of the cell at `index`, found in the cache once per change of the cell.
    const QPixmap& pictureAt(int index);
    void pressAt(const QPoint& pos);

    RoomCellStyle m_style;
    QList<TRoomStatus> m_cells;
    QList<QPixmap> m_pictures;   // by index; null until painted since the cell changed
    QHash<QString, QPixmap> m_cache;
    int m_selected = -1;
};

} // namespace tableservice
