#include "core/logic/PrintTemplate.h"

#include "core/logic/Errors.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace core {

namespace {

const QString kRoot = QStringLiteral("kaloReport");
constexpr int kVersion = 1;

template<typename E, std::size_t N>
E enumFrom(const QString& name, const std::pair<E, const char*> (&table)[N], E fallback)
{
    for (const auto& [value, text] : table)
        if (name == QLatin1String(text))
            return value;
    return fallback;
}

template<typename E, std::size_t N>
QString enumName(E value, const std::pair<E, const char*> (&table)[N])
{
    for (const auto& [v, text] : table)
        if (v == value)
            return QString::fromLatin1(text);
    return {};
}

const std::pair<BandKind, const char*> kBands[] = {
    {BandKind::Title, "title"},           {BandKind::PageHeader, "pageHeader"},
    {BandKind::MasterData, "masterData"}, {BandKind::DetailData, "detailData"},
    {BandKind::GroupHeader, "groupHeader"}, {BandKind::GroupFooter, "groupFooter"},
    {BandKind::Summary, "summary"},       {BandKind::PageFooter, "pageFooter"},
};
const std::pair<ObjectKind, const char*> kObjects[] = {
    {ObjectKind::Text, "text"},   {ObjectKind::Line, "line"},       {ObjectKind::Rect, "rect"},
    {ObjectKind::Image, "image"}, {ObjectKind::Barcode, "barcode"},
};
const std::pair<PaperKind, const char*> kPapers[] = {
    {PaperKind::A4, "A4"},         {PaperKind::A5, "A5"},         {PaperKind::Roll58, "roll58"},
    {PaperKind::Roll80, "roll80"}, {PaperKind::Custom, "custom"},
};
const std::pair<HAlign, const char*> kAligns[] = {
    {HAlign::Left, "left"}, {HAlign::Center, "center"}, {HAlign::Right, "right"}};

QString num(double v)
{
    return QString::number(v, 'g', 10);
}

double attrNum(const QXmlStreamAttributes& a, const char* name, double fallback)
{
    const QStringView v = a.value(QLatin1String(name));
    if (v.isEmpty())
        return fallback;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : fallback;
}

bool attrFlag(const QXmlStreamAttributes& a, const char* name)
{
    return a.value(QLatin1String(name)) == QLatin1String("1");
}

QString attrText(const QXmlStreamAttributes& a, const char* name)
{
    return a.value(QLatin1String(name)).toString();
}

PrintObject readObject(QXmlStreamReader& xml, ObjectKind kind)
{
    const auto a = xml.attributes();
    PrintObject o;
    o.kind = kind;
    o.name = attrText(a, "name");
    o.x = attrNum(a, "x", 0);
    o.y = attrNum(a, "y", 0);
    o.w = attrNum(a, "w", 20);
    o.h = attrNum(a, "h", 5);
    o.fontFamily = attrText(a, "font");
    o.fontSize = attrNum(a, "size", 9);
    o.bold = attrFlag(a, "bold");
    o.italic = attrFlag(a, "italic");
    o.align = enumFrom(attrText(a, "align"), kAligns, HAlign::Left);
    o.wrap = attrFlag(a, "wrap");
    o.stretch = attrFlag(a, "stretch");
    o.format = attrText(a, "format");
    o.frame = attrFlag(a, "frame");
    o.penWidth = attrNum(a, "pen", 0.2);
    o.symbology = attrText(a, "symbology");
    const QString body = xml.readElementText();
    if (kind == ObjectKind::Image)
        o.image = QByteArray::fromBase64(body.toLatin1());
    else
        o.text = body;
    return o;
}

void writeObject(QXmlStreamWriter& xml, const PrintObject& o)
{
    const PrintObject d;   // defaults are not written, so files stay short
    xml.writeStartElement(objectKindName(o.kind));
    if (!o.name.isEmpty())
        xml.writeAttribute(QStringLiteral("name"), o.name);
    xml.writeAttribute(QStringLiteral("x"), num(o.x));
    xml.writeAttribute(QStringLiteral("y"), num(o.y));
    xml.writeAttribute(QStringLiteral("w"), num(o.w));
    xml.writeAttribute(QStringLiteral("h"), num(o.h));
    // Every property that differs from its default is written, whatever the kind, so a
    // file read back is the report that was saved.
    if (!o.fontFamily.isEmpty())
        xml.writeAttribute(QStringLiteral("font"), o.fontFamily);
    if (o.fontSize != d.fontSize)
        xml.writeAttribute(QStringLiteral("size"), num(o.fontSize));
    if (o.bold)
        xml.writeAttribute(QStringLiteral("bold"), QStringLiteral("1"));
    if (o.italic)
        xml.writeAttribute(QStringLiteral("italic"), QStringLiteral("1"));
    if (o.align != HAlign::Left)
        xml.writeAttribute(QStringLiteral("align"), enumName(o.align, kAligns));
    if (o.wrap)
        xml.writeAttribute(QStringLiteral("wrap"), QStringLiteral("1"));
    if (o.stretch)
        xml.writeAttribute(QStringLiteral("stretch"), QStringLiteral("1"));
    if (!o.format.isEmpty())
        xml.writeAttribute(QStringLiteral("format"), o.format);
    if (o.frame)
        xml.writeAttribute(QStringLiteral("frame"), QStringLiteral("1"));
    if (o.penWidth != d.penWidth)
        xml.writeAttribute(QStringLiteral("pen"), num(o.penWidth));
    if (!o.symbology.isEmpty())
        xml.writeAttribute(QStringLiteral("symbology"), o.symbology);
    if (o.kind == ObjectKind::Image)
        xml.writeCharacters(QString::fromLatin1(o.image.toBase64()));
    else if (!o.text.isEmpty())
        xml.writeCharacters(o.text);
    xml.writeEndElement();
}

} // namespace

QString bandKindName(BandKind kind)
{
    return enumName(kind, kBands);
}

QString objectKindName(ObjectKind kind)
{
    return enumName(kind, kObjects);
}

QString paperKindName(PaperKind kind)
{
    return enumName(kind, kPapers);
}

PrintPage pageFor(PaperKind paper)
{
    PrintPage p;
    p.paper = paper;
    switch (paper) {
    case PaperKind::A4:
        p.width = 210;
        p.height = 297;
        break;
    case PaperKind::A5:
        p.width = 148;
        p.height = 210;
        break;
    case PaperKind::Roll58:
    case PaperKind::Roll80:
        p.width = paper == PaperKind::Roll58 ? 58 : 80;
        p.height = 0;
        p.marginLeft = p.marginRight = 2;
        p.marginTop = 2;
        p.marginBottom = 6;        // room for the cutter
        break;
    case PaperKind::Custom:
        break;
    }
    return p;
}

TemplateLoad parseTemplate(const QByteArray& bytes)
{
    TemplateLoad out;
    QXmlStreamReader xml(bytes);
    if (!xml.readNextStartElement() || xml.name() != kRoot) {
        out.notOurs = true;
        out.problem = QStringLiteral("不是本系统的打印格式文件");
        return out;
    }
    PrintReport r;
    r.title = attrText(xml.attributes(), "title");
    const QString font = attrText(xml.attributes(), "font");
    if (!font.isEmpty())
        r.fontFamily = font;
    r.printer = attrText(xml.attributes(), "printer");
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("page")) {
            xml.skipCurrentElement();
            continue;
        }
        const auto a = xml.attributes();
        PrintPage page = pageFor(enumFrom(attrText(a, "paper"), kPapers, PaperKind::Custom));
        page.width = attrNum(a, "width", page.width);
        page.height = attrNum(a, "height", page.height);
        page.marginLeft = attrNum(a, "left", page.marginLeft);
        page.marginTop = attrNum(a, "top", page.marginTop);
        page.marginRight = attrNum(a, "right", page.marginRight);
        page.marginBottom = attrNum(a, "bottom", page.marginBottom);
        while (xml.readNextStartElement()) {
            if (xml.name() != QLatin1String("band")) {
                xml.skipCurrentElement();
                continue;
            }
            const auto b = xml.attributes();
            PrintBand band;
            band.kind = enumFrom(attrText(b, "kind"), kBands, BandKind::MasterData);
            band.height = attrNum(b, "height", band.height);
            band.dataset = attrText(b, "dataset");
            band.currentRowOnly = attrFlag(b, "currentRowOnly");
            band.groupBy = attrText(b, "groupBy");
            band.stretch = attrFlag(b, "stretch");
            while (xml.readNextStartElement()) {
                bool known = false;
                for (const auto& [kind, name] : kObjects)
                    if (xml.name() == QLatin1String(name)) {
                        band.objects.append(readObject(xml, kind));
                        known = true;
                        break;
                    }
                if (!known)
                    xml.skipCurrentElement();
            }
            page.bands.append(band);
        }
        r.pages.append(page);
    }
    if (xml.hasError()) {
        out.notOurs = true;
        out.problem = QStringLiteral("打印格式文件已损坏：%1").arg(xml.errorString());
        return out;
    }
    out.report = r;
    return out;
}

QByteArray serializeTemplate(const PrintReport& r)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    xml.writeStartElement(kRoot);
    xml.writeAttribute(QStringLiteral("version"), QString::number(kVersion));
    xml.writeAttribute(QStringLiteral("title"), r.title);
    xml.writeAttribute(QStringLiteral("font"), r.fontFamily);
    if (!r.printer.isEmpty())
        xml.writeAttribute(QStringLiteral("printer"), r.printer);
    for (const PrintPage& p : r.pages) {
        xml.writeStartElement(QStringLiteral("page"));
        xml.writeAttribute(QStringLiteral("paper"), paperKindName(p.paper));
        xml.writeAttribute(QStringLiteral("width"), num(p.width));
        xml.writeAttribute(QStringLiteral("height"), num(p.height));
        xml.writeAttribute(QStringLiteral("left"), num(p.marginLeft));
        xml.writeAttribute(QStringLiteral("top"), num(p.marginTop));
        xml.writeAttribute(QStringLiteral("right"), num(p.marginRight));
        xml.writeAttribute(QStringLiteral("bottom"), num(p.marginBottom));
        for (const PrintBand& b : p.bands) {
            xml.writeStartElement(QStringLiteral("band"));
            xml.writeAttribute(QStringLiteral("kind"), bandKindName(b.kind));
            xml.writeAttribute(QStringLiteral("height"), num(b.height));
            if (!b.dataset.isEmpty())
                xml.writeAttribute(QStringLiteral("dataset"), b.dataset);
            if (b.currentRowOnly)
                xml.writeAttribute(QStringLiteral("currentRowOnly"), QStringLiteral("1"));
            if (!b.groupBy.isEmpty())
                xml.writeAttribute(QStringLiteral("groupBy"), b.groupBy);
            if (b.stretch)
                xml.writeAttribute(QStringLiteral("stretch"), QStringLiteral("1"));
            for (const PrintObject& o : b.objects)
                writeObject(xml, o);
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

bool loadTemplateFile(const QString& path, PrintReport& report, bool* notOurs, QString* problem)
{
    if (notOurs)
        *notOurs = false;
    QFile f(path);
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return false;
    TemplateLoad l = parseTemplate(f.readAll());
    report = l.report;
    if (notOurs)
        *notOurs = l.notOurs;
    if (problem)
        *problem = l.problem;
    return true;
}

void saveTemplateFile(const QString& path, const PrintReport& report)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(serializeTemplate(report)) < 0 || !f.commit())
        throw UserError(QStringLiteral("打印格式保存失败：%1").arg(path));
}

} // namespace core
