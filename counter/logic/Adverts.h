// What the customers' advert window shows: the pictures and videos of the "ADimage" folder, their order, and the window's settings.
#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace counter {

// The folder of the adverts in the program folder.
inline constexpr char kAdvertFolder[] = "ADimage";

// The advert folder of the program folder, made when missing; none when it cannot be made.
std::optional<QString> advertFolder(const QString& programDir);

// The adverts, each by its path relative to the folder, in the scan's order: the folder's
// entries by name, a subfolder's files where the subfolder stands (depth first). A name
// holding ".jpg" is a picture, one holding ".avi" a video, both with their case as written.
// Links and anything else that leads out of the folder are left out.
struct AdvertLists
{
    QStringList pictures;
    QStringList videos;
};
AdvertLists scanAdverts(const QString& folder);

// The absolute file of an advert, only while it still exists inside the folder: a relative
// path that climbs out ("..") or a link that leads out is never opened.
std::optional<QString> advertFile(const QString& folder, const QString& relative);

// The position after `position` in a list of `count`, back to the first after the last.
int nextAdvert(int position, int count);

// The window's keys of the station section.
struct AdvertSettings
{
    bool videos = false;   // ADIndex "1"; any other value shows pictures
    QString ADTime;        // seconds between pictures, as written
    QString ADTitle;
};
AdvertSettings readAdvertSettings();
// Writes the three keys in one save (ADIndex 1 for videos, else 0).
void writeAdvertSettings(bool videos, int seconds, const QString& title);

// The slideshow's interval in milliseconds: an empty or unreadable ADTime counts as 8
// seconds when the window opens and as 2 after the settings dialog, as the counter always
// had it. 0 means no slideshow (a timer of 0 ms would never pause).
enum class AdvertMoment { Opening, AfterSettings };
int slideshowInterval(const QString& ADTime, AdvertMoment moment);

// The caption of both pages: ADTitle, or "欢迎光临..." when it is empty.
QString advertCaption(const QString& ADTitle);

} // namespace counter
