// Lays a print template out over its data: pages of positioned texts, lines, frames, bars
// and pictures as plain data, which every output (printer, preview, PDF, image) paints alike.
#pragma once
#include "core/logic/PrintData.h"
#include "core/logic/PrintTemplate.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QRectF>
#include <QString>

namespace core {

struct DisplayFont
{
    QString family;
    double size = 9;           // points
    bool bold = false;
    bool italic = false;
    bool operator==(const DisplayFont&) const = default;
};

// One painted thing; rectangles in millimetres from the page's top left. A line runs from
// the rectangle's top left to its bottom right.
struct DisplayItem
{
    enum class Kind { Text, Line, Frame, Fill, Image };
    Kind kind = Kind::Text;
    QRectF rect;
    QString text;
    DisplayFont font;
    HAlign align = HAlign::Left;
    double penWidth = 0.2;
    QByteArray image;
};

struct DisplayPage
{
    double width = 0, height = 0;    // millimetres
    QList<DisplayItem> items;
    // The texts of the page in painting order (what tests and searches look at).
    QStringList texts() const;
};

struct DisplayDocument
{
    QString title;
    QList<DisplayPage> pages;
    bool isEmpty() const { return pages.isEmpty(); }
};

// Widths of texts in millimetres. The layout asks the output's own font metrics through
// it; the approximate one (a full-width glyph is as wide as its size, others about half)
// serves where no fonts are at hand.
class TextMeasurer
{
public:
    virtual ~TextMeasurer() = default;
    virtual double width(const QString& text, const DisplayFont& font) const;
    virtual double lineHeight(const DisplayFont& font) const;
};

constexpr double kMmPerPoint = 25.4 / 72.0;

// Lays the report out in two passes when its texts ask for the page count: the first
// counts the pages, the second fills them in. Errors of expressions throw ExprError.
DisplayDocument layoutReport(const PrintReport& report, const PrintData& data, const TextMeasurer& measurer,
                             const QDateTime& now = QDateTime::currentDateTime());

// The text broken into lines that fit `width` (always at line ends; with `wrap` also
// between glyphs, keeping Latin words whole where they fit).
QStringList breakLines(const QString& text, double width, bool wrap, const DisplayFont& font,
                       const TextMeasurer& measurer);

// The bars of a barcode fitted into `box` (libzint); `error` gets the library's reason when
// the text cannot be encoded in that symbology.
QList<QRectF> barcodeBars(const QString& symbology, const QString& text, const QRectF& box, QString* error);

} // namespace core
