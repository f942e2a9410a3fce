// The band report of a print template and its XML file form (data only, nothing runs).
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

namespace core {

// Paper of one report page. A roll is as wide as the printer's paper and as long as its
// content; a sheet has a fixed height and breaks into pages.
enum class PaperKind { A4, A5, Roll58, Roll80, Custom };

enum class BandKind { Title, PageHeader, MasterData, DetailData, GroupHeader, GroupFooter, Summary, PageFooter };

enum class ObjectKind { Text, Line, Rect, Image, Barcode };

enum class HAlign { Left, Center, Right };

// One object of a band; positions and sizes in millimetres from the band's top left.
struct PrintObject
{
    ObjectKind kind = ObjectKind::Text;
    QString name;
    double x = 0, y = 0, w = 20, h = 5;
    // Text with [expressions]; for a barcode the encoded text; unused by lines and frames.
    QString text;
    QString fontFamily;            // empty: the report's default font
    double fontSize = 9;           // points
    bool bold = false;
    bool italic = false;
    HAlign align = HAlign::Left;
    bool wrap = false;             // long text breaks into lines within the width
    bool stretch = false;          // the height grows with the wrapped lines (and the band with it)
    QString format;                // display format of a text made of one expression
    bool frame = false;            // a text with a frame around it
    double penWidth = 0.2;         // lines and frames, in millimetres
    QString symbology;             // barcode: "code128", "ean13", "qr", "code39"
    QByteArray image;              // image: the picture file's bytes (PNG or JPEG)

    bool operator==(const PrintObject&) const = default;
};

struct PrintBand
{
    BandKind kind = BandKind::MasterData;
    double height = 6;             // millimetres
    QString dataset;               // data bands: the report dataset ("RMDSQueryDetail")
    bool currentRowOnly = false;   // master data: only the dataset's current row
    QString groupBy;               // group header: the expression whose change starts a group
    bool stretch = false;          // the band grows to fit its stretching objects
    QList<PrintObject> objects;

    bool operator==(const PrintBand&) const = default;
};

struct PrintPage
{
    PaperKind paper = PaperKind::A4;
    double width = 210, height = 297;        // millimetres; a roll's height is ignored
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    QList<PrintBand> bands;

    bool isRoll() const { return paper == PaperKind::Roll58 || paper == PaperKind::Roll80; }
    bool operator==(const PrintPage&) const = default;
};

struct PrintReport
{
    QString title;
    QString fontFamily = QStringLiteral("WenQuanYi Micro Hei");
    // The printer a print made at once goes to, for slips that each have a printer of
    // their own (kitchen printers); empty: the default printer.
    QString printer;
    QList<PrintPage> pages;

    bool isEmpty() const { return pages.isEmpty(); }
    bool operator==(const PrintReport&) const = default;
};

// A page set up for a paper kind (a roll 58 mm or 80 mm wide with small margins).
PrintPage pageFor(PaperKind paper);

QString bandKindName(BandKind kind);
QString objectKindName(ObjectKind kind);
QString paperKindName(PaperKind kind);

// What reading a template file gave. A file that is not one of ours (or damaged) gives a
// report without pages and `notOurs`, so callers can say so and print nothing.
struct TemplateLoad
{
    PrintReport report;
    bool notOurs = false;
    QString problem;               // why it was not read, for the notice
};

TemplateLoad parseTemplate(const QByteArray& bytes);
QByteArray serializeTemplate(const PrintReport& report);

// Reading a missing file leaves `report` as it was and answers false; a file that is not
// ours empties it and sets `notOurs`. Writing goes through a temporary file, so a failed
// save never leaves half a template behind; it throws UserError when it cannot write.
bool loadTemplateFile(const QString& path, PrintReport& report, bool* notOurs = nullptr,
                      QString* problem = nullptr);
void saveTemplateFile(const QString& path, const PrintReport& report);

} // namespace core
