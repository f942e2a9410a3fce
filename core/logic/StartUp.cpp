/*
 * Brings the back office up and deals with error texts. runBackOfficeStartUp drives the sequence:
 * it fills the shared routines object, opens the catalog through the data module and leaves the
 * visible steps to the frame. On the way it takes the flags from readStartMarkers and calls
 * runStartupScript, which cuts a file with splitScript and executes the pieces in order. The
 * scripts run before the options are loaded, and both need the connection set on the shared object
 * first. errorResponse and writeErrorLog stand apart from the sequence and work on an error text
 * alone.
 */
#include "core/logic/StartUp.h"
#include "core/logic/DataModule.h"
#include "core/logic/Errors.h"
#include "core/logic/ZuzOvoPublic.h"
#include "platform/logic/Gbk.h"
#include "platform/logic/IniFile.h"
#include "platform/logic/ProgramFolder.h"

#include <QFile>

namespace core {

StartMarkers readStartMarkers()
{
    StartMarkers m;
    m.net = platform::markerExists(QStringLiteral("net"));
    m.sample = platform::markerExists(QStringLiteral("sample"));
    m.quillet = platform::programFileExists(QStringLiteral("Quillet.exe"));
    m.mesaro = platform::programFileExists(QStringLiteral("Mesaro.exe"));
    m.sardeno = platform::programFileExists(QStringLiteral("Sardeno.exe"));
    return m;
}

QStringList splitScript(const QString& text)
{
    QStringList out;
    QString cur;
    bool quoted = false;
    // Ends the current piece. Blank pieces are dropped, so a CR LF pair, which flushes twice,
    // still gives one statement; "GO" is dropped in either case.
    auto flush = [&] {
        const QString s = cur.trimmed();
        cur.clear();
        if (!s.isEmpty() && s.compare(QLatin1String("GO"), Qt::CaseInsensitive) != 0)
            out << s;
    };
    // Delimiters count only outside quotes: SELECT 1;SELECT 'a;b' gives two statements, the second
    // with its semicolon intact.
    for (const QChar c : text) {
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;        // '' inside a literal toggles twice and stays quoted
            cur += c;
        } else if (!quoted && (c == QLatin1Char(';') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))) {
            flush();
        } else {
            cur += c;
        }
    }
    // The last statement may end with the text instead of a delimiter.
    flush();
    return out;
}

bool runStartupScript(Db& db, const QString& baseName, int edition)
{
    // "ver" with edition 3 gives Template/ver3, without an extension.
    const QString rel = QStringLiteral("Template/%1%2").arg(baseName).arg(edition);
    QFile f(platform::programPath(rel));
    if (!f.exists())
        return false;
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("无法读取启动脚本 %1").arg(rel));
    const QStringList statements = splitScript(platform::fromGbk(f.readAll()));
    for (const QString& s : statements) {
        try {
            db.execStored(s);
        } catch (const DbError& e) {
            throw DbError(QStringLiteral("启动脚本 %1 执行失败：%2").arg(rel, e.text()), s);
        }
    }
    return true;
}

void writeErrorLog(ProgramKind kind, const QString& text, const QDateTime& now)
{
    platform::IniFile ini(platform::programPath(QStringLiteral("errorlog.ini")));
    ini.writeString(errorLogSection(kind), now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), text);
}

ErrorResponse errorResponse(ProgramKind kind, const QString& text)
{
    ErrorResponse r;
    r.boxes << text;
    // This test and the next are independent, so one text can bring up three boxes; both are
    // case-sensitive.
    if (text.contains(QLatin1String("000000"))) {
        r.boxes << QStringLiteral("系统内存地址冲突，系统退出，请重新启动软件！");
        r.terminate = true;
    }
    if (kind == ProgramKind::Corvane && text.contains(QLatin1String("not found")))
        r.boxes << QStringLiteral("如果更新过程序，帐套版本太低，请先备份，再修复帐套！");
    return r;
}

bool runBackOfficeStartUp(TZuzOvoPublic& pub, TDM& dm, BackOfficeFrame& frame)
{
    pub.isInit = false;
    pub.isMaster = true;
    pub.option.isGoods = pub.option.isStock = pub.option.isCuXiao = true;

    const StartMarkers markers = readStartMarkers();
    pub.isNet = markers.net;
    pub.isSample = markers.sample;
    frame.showInstalled(markers);

    dm.openConDit();
    pub.verNo = kBackOfficeEdition;

    if (pub.isNet)
        frame.startProgram(QStringLiteral("Feltrix.exe"));

    if (!dm.ConnectDatabase())
        return false;
    // A plain pointer is handed over, so dm has to outlive the use of pub.db().
    pub.setDb(dm.DBCon.get());
    pub.dbName = dm.catalogName;
    frame.catalogOpened(dm);

    runStartupScript(pub.db(), QStringLiteral("ver"), pub.verNo);
    runStartupScript(pub.db(), QStringLiteral("Rep"), pub.verNo);

    const QDate today = frame.today();
    pub.LoadSysOption(today);
    // Set after LoadSysOption, so that the window's own colour is the one left in the options.
    pub.option.FixColor = frame.buttonColour();
    frame.applySkin(pub.option.Skin >= 1 && pub.option.Skin <= 5 ? pub.option.Skin : 1);

    if (!frame.login(pub) || !pub.currentOperator.loggedIn())
        return false;
    frame.showOperator(pub.currentOperator);
    frame.loadOpenShift(pub);

    if (!pub.isInit) {
        const QString nav = ReadRegistryValue(QStringLiteral("Navigartion"));
        // A workstation with no stored choice shows the navigator.
        frame.buildMenus(nav == QStringLiteral("true") || nav.isEmpty());
    }
    if (markers.sample)
        frame.markSample();

    const QString page = ReadRegistryValue(QStringLiteral("CYNavIndex"));
    frame.showNavPage(page.isEmpty() ? 0 : page.toInt());

    // Compares the date taken before the options were loaded, so a login that runs past midnight
    // does not mix two days.
    if (pub.isNet && !CheckServerDate(pub.db(), today))
        return false;
    frame.ready();
    return true;
}

} // namespace core
