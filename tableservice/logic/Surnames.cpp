#include "tableservice/logic/Surnames.h"
#include "platform/logic/Gbk.h"

#include <array>

namespace tableservice {

namespace {

struct InitialRange
{
    int first;
    char letter;
};

// First GB2312 code (first byte × 256 + second byte) of each initial among the level-1
// characters, which are ordered by pinyin; each range ends where the next one starts.
// The X range runs up to the first Y character, so 寻, 迅 and their neighbours get X.
constexpr std::array<InitialRange, 23> Ranges = {{
    {45217, 'A'}, {45253, 'B'}, {45761, 'C'}, {46318, 'D'}, {46826, 'E'}, {47010, 'F'},
    {47297, 'G'}, {47614, 'H'}, {48119, 'J'}, {49062, 'K'}, {49324, 'L'}, {49896, 'M'},
    {50371, 'N'}, {50614, 'O'}, {50622, 'P'}, {50906, 'Q'}, {51387, 'R'}, {51446, 'S'},
    {52218, 'T'}, {52698, 'W'}, {52980, 'X'}, {53689, 'Y'}, {54481, 'Z'},
}};
constexpr int LastLevelOneCode = 55289;

char initialOf(int code)
{
    if (code < Ranges.front().first || code > LastLevelOneCode)
        return 0;
    char letter = 0;
    for (const InitialRange& r : Ranges) {
        if (code < r.first)
            break;
        letter = r.letter;
    }
    return letter;
}

} // namespace

QString pinyinInitials(const QString& text)
{
    const QByteArray gbk = platform::toGbk(text);
    QString out;
    for (qsizetype i = 0; i < gbk.size(); ++i) {
        const int b1 = static_cast<unsigned char>(gbk[i]);
        if (b1 < 0x81 || i + 1 >= gbk.size())
            continue;  // a one-byte character
        const int b2 = static_cast<unsigned char>(gbk[++i]);
        if (const char c = initialOf(b1 * 256 + b2))
            out += QLatin1Char(c);
    }
    return out;
}

QList<Surname> loadSurnames(core::Db& db)
{
    QList<Surname> out;
    // The engines sort nulls differently; never-used surnames go last on both.
    db.forEach(QStringLiteral("SELECT Aut_ID, X, PY FROM B_XSName "
                              "ORDER BY CASE WHEN uTime IS NULL THEN 1 ELSE 0 END, "
                              "uTime DESC, Aut_ID"),
               {}, [&](const core::Row& r) {
                   out.append({r.integer("Aut_ID"), r.text("X"), r.text("PY")});
               });
    return out;
}

QList<Surname> filterByInitials(const QList<Surname>& all, const QString& typed)
{
    if (typed.isEmpty())
        return all;
    QList<Surname> out;
    for (const Surname& s : all)
        if (s.py.compare(typed, Qt::CaseInsensitive) == 0)
            out.append(s);
    return out;
}

int recomputeSurnameInitials(core::Db& db)
{
    const QList<Surname> all = loadSurnames(db);
    core::Transaction tx(db);
    int written = 0;
    for (const Surname& s : all)
        written += db.exec(QStringLiteral("UPDATE B_XSName SET PY = :py WHERE Aut_ID = :id"),
                           {{":py", pinyinInitials(s.x)}, {":id", s.id}});
    tx.commit();
    return written;
}

} // namespace tableservice
