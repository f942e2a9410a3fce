/*
 * Lists the advert folder's pictures and videos as relative paths, and turns one such path back
 * into a real file when it is needed. The scan and the lookup both compare canonical paths with
 * the canonical root, and the lookup repeats the checks because the disk may have changed since
 * the scan. The settings live in the counter's section of the station file, where ADTime stays
 * text until slideshowInterval reads it.
 */
#include "counter/logic/Adverts.h"

#include "counter/logic/CounterSettings.h"
#include "frontdesk/logic/Station.h"

#include <QDir>
#include <QFileInfo>

namespace counter {

namespace {

const QString& section()
{
    static const QString s = QString::fromLatin1(kCounterSection);
    return s;
}

// Both arguments must be canonical already. The added slash keeps a sibling such as
// "/p/ADimage2/a.jpg" from passing as part of "/p/ADimage". An empty path, which Qt returns for a
// file that does not exist, is refused.
bool inside(const QString& canonicalFolder, const QString& canonicalPath)
{
    return !canonicalPath.isEmpty() && canonicalPath.startsWith(canonicalFolder + QLatin1Char('/'));
}

void scan(const QDir& root, const QString& canonicalRoot, const QString& relative, AdvertLists& out, int depth)
{
    // Deep enough for any real tree of adverts; a loop of links inside the folder ends here.
    if (depth > 32)
        return;
    const QDir dir(root.filePath(relative));
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QFileInfo& e : entries) {
        if (e.isSymLink() || !inside(canonicalRoot, e.canonicalFilePath()))
            continue;
        // At the top level no slash is put in front: "/a.jpg" would count as absolute and
        // advertFile would refuse it. Deeper down, "summer" and "a.jpg" give "summer/a.jpg".
        const QString path = relative.isEmpty() ? e.fileName() : relative + QLatin1Char('/') + e.fileName();
        if (e.isDir()) {
            scan(root, canonicalRoot, path, out, depth + 1);
            continue;
        }
        // The picture test comes first, so "a.jpg.avi" is listed as a picture and never in both
        // lists.
        if (e.fileName().contains(QLatin1String(".jpg")))
            out.pictures << path;
        else if (e.fileName().contains(QLatin1String(".avi")))
            out.videos << path;
    }
}

} // namespace

std::optional<QString> advertFolder(const QString& programDir)
{
    const QString path = QDir(programDir).filePath(QString::fromLatin1(kAdvertFolder));
    if (!QDir().mkpath(path))
        return std::nullopt;
    return path;
}

AdvertLists scanAdverts(const QString& folder)
{
    AdvertLists out;
    // Empty when the folder does not exist. Without the return below, QDir would take the empty
    // path as the current directory and scan that.
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return out;
    scan(QDir(root), root, QString(), out, 0);
    return out;
}

std::optional<QString> advertFile(const QString& folder, const QString& relative)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    // Whole path parts are compared, so "a..b.jpg" is accepted while "x/../a.jpg" is not.
    if (root.isEmpty() || QDir::isAbsolutePath(relative) || relative.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return std::nullopt;
    const QFileInfo file(QDir(root).filePath(relative));
    if (file.isSymLink() || !file.isFile() || !inside(root, file.canonicalFilePath()))
        return std::nullopt;
    return file.canonicalFilePath();
}

int nextAdvert(int position, int count)
{
    if (count <= 0)
        return 0;
    // With 3 adverts, 0 gives 1 and 2 gives 0. A position of -1, or one left beyond a list that
    // has shrunk, also restarts at 0.
    return position + 1 >= count || position < 0 ? 0 : position + 1;
}

AdvertSettings readAdvertSettings()
{
    AdvertSettings s;
    const auto text = [](const char* key) {
        const QString k = QString::fromLatin1(key);
        const QString v = frontdesk::readStationText(section(), k);
        // A missing key reads as its own name: nothing was set.
        return v == k ? QString() : v;
    };
    s.videos = text("ADIndex") == QLatin1String("1");
    s.ADTime = text("ADTime");
    s.ADTitle = text("ADTitle");
    return s;
}

void writeAdvertSettings(bool videos, int seconds, const QString& title)
{
    frontdesk::writeIniValues(QString::fromLatin1(frontdesk::kStationFile), section(),
                              {{QStringLiteral("ADIndex"), videos ? QStringLiteral("1") : QStringLiteral("0")},
                               {QStringLiteral("ADTime"), QString::number(seconds)},
                               {QStringLiteral("ADTitle"), title}});
}

int slideshowInterval(const QString& ADTime, AdvertMoment moment)
{
    bool ok = false;
    const int seconds = ADTime.trimmed().toInt(&ok);
    // " 5 " gives 5000 and "0" gives 0; "abc", "" and "-3" give 8000 at opening and 2000 after the
    // settings.
    if (!ok || seconds < 0)
        return (moment == AdvertMoment::Opening ? 8 : 2) * 1000;
    return seconds * 1000;
}

QString advertCaption(const QString& ADTitle)
{
    return ADTitle.isEmpty() ? QStringLiteral("欢迎光临...") : ADTitle;
}

} // namespace counter
