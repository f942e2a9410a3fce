// Build tool: turns a UTF-8 text of resources/src into the GBK file with Windows line ends
// that the programs read from their folder.
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cstdio>

namespace {

int fail(const char* what, const QString& path)
{
    std::fprintf(stderr, "togbk: %s: %s\n", what, qPrintable(path));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: togbk <UTF-8 source> <GBK file>\n");
        return 2;
    }
    const QString from = args.at(1), to = args.at(2);
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return fail("cannot read", from);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(in.readAll());
    if (utf8.hasError())
        return fail("not UTF-8", from);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));

    // A character GBK lacks would turn into "?" on screen: refuse it here instead.
    QStringEncoder gbk("GBK");
    if (!gbk.isValid())
        return fail("no GBK encoder in this Qt", to);
    const QByteArray bytes = gbk(text);
    if (gbk.hasError())
        return fail("a character that GBK lacks", from);

    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return fail("cannot write", to);
    return 0;
}
