/*
 * Loads and saves the system options (the first S_Option row), the numbering rules (D_BID) and the
 * meal periods (B_BC), and starts the cash box program. The table kColumns drives the options both
 * ways: readOptionValues converts each column with stored, and saveSysOptions converts it back
 * with toWrite. Between the two, changedOptions can reduce a screen's values to those that differ,
 * and a partial set is enough for saving. Column names are matched against fixed lists before they
 * reach an update, so an unknown name throws instead of becoming part of the SQL.
 */
#include "core/logic/SysOptionStore.h"

#include "core/logic/Errors.h"
#include "core/logic/MifareCard.h"
#include "core/logic/Money.h"
#include "core/logic/Secrets.h"
#include "platform/logic/ProgramStarter.h"

#include <QDir>
#include <QFileInfo>
#include <QTime>

namespace core {

namespace {

using K = OptionKind;

// Columns that can be read and saved here, each with the kind that picks its conversion. An entry
// added here must also exist in S_Option, or readOptionValues throws for the whole row.
constexpr OptionColumn kColumns[] = {
    {"CompanyName", K::Text}, {"CompanyTel", K::Text}, {"CompanyFax", K::Text}, {"CompanyAddr", K::Text},
    {"CompanyPostCode", K::Text}, {"CompanyFMan", K::Text}, {"CompanyCardNo", K::Text}, {"CompanyBank", K::Text},
    {"CompanyBankNo", K::Text}, {"CompanyBankAddr", K::Text}, {"CompanyRemark", K::Text},
    {"DoubleColor", K::Int}, {"FooterColor", K::Int}, {"FixColor", K::Int}, {"RowHeight", K::Int},
    {"DotNum", K::Int}, {"moLin", K::Text},
    {"isMulitGoods", K::Check}, {"isShenHePrint", K::Check},
    {"BeginDate", K::Date}, {"EndDate", K::Date},
    {"isLog", K::Check}, {"isPreview", K::Check},
    {"refreshTime", K::Int}, {"ShowIcon", K::Check}, {"PosPY", K::Check}, {"DLRefreshTime", K::Int},
    {"CBRefreshTime", K::Int}, {"buttonWidth", K::Int}, {"buttonHeight", K::Int},
    {"disFAAut_ID", K::Int}, {"XFAut_ID", K::Int},
    {"OrderHour", K::Number}, {"orderOverMinuter", K::Number},
    {"TCMangerMIRemark", K::Check}, {"MangerMIMA", K::Check}, {"TCReadCard", K::Check}, {"isBillMan", K::Check},
    {"isCFPrint", K::Check}, {"isTCYC", K::Check}, {"ZFZHCB", K::Check}, {"BFTDL", K::Check}, {"ZDTDL", K::Check},
    {"JYDiscount", K::Check}, {"GathClass", K::Check}, {"isClearRoom", K::Check}, {"TCWay", K::Text},
    {"TicketNum", K::Int}, {"PosMoney", K::Check}, {"GathLW", K::Check}, {"GathMD", K::Check},
    {"MultChuPin", K::Check}, {"ReCardNo", K::Check},
    {"RoomTime", K::Int}, {"RoomMinuter", K::Int},
    {"Skin", K::Int}, {"OpenBox", K::Text}, {"BoxFile", K::ProgramPath},
    {"readCarLogin", K::Check}, {"empCardPWD", K::CardKey},
};

// Ignores case and answers the table's own entry, so the update is written with the table's
// spelling and not the caller's; nullptr for a name outside the table.
const OptionColumn* findColumn(const QString& name)
{
    for (const OptionColumn& c : kColumns)
        if (name.compare(QLatin1String(c.column), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// Converts a database value for the screen. A null number or check becomes 0 and a null text
// becomes empty. A card key passes through still sealed; readOptionValues opens it.
QVariant stored(const OptionColumn& c, const QVariant& v)
{
    switch (c.kind) {
    case K::Text:
        return v.isNull() ? QString() : v.toString();
    case K::Int:
    case K::Check:
        return v.toInt();
    case K::Date:
        return parseDbDateTime(v);
    case K::Number:
        return QVariant::fromValue(Money::fromVariant(v));
    case K::CardKey:
    case K::ProgramPath:
        return v.toString();
    }
    return v;
}

// The value written for a column; the kinds are what the screen's controls give.
QVariant toWrite(const OptionColumn& c, const QVariant& v)
{
    switch (c.kind) {
    case K::Text:
        return v.toString();
    case K::Int:
        return v.toInt();
    case K::Check:
        // True and nonzero numbers alike are stored as 1, so a check column written here holds 0
        // or 1.
        return v.toBool() || v.toInt() != 0 ? 1 : 0;
    case K::Date: {
        // A bare date is stored as the first moment of that day.
        if (v.metaType().id() == QMetaType::QDate)
            return v.toDate().startOfDay();
        const QDateTime dt = parseDbDateTime(v);
        // A date that cannot be parsed is written as a null that still carries the date-time type.
        return dt.isValid() ? QVariant(dt) : QVariant(QMetaType::fromType<QDateTime>());
    }
    case K::Number: {
        Money m;
        // Only typed text needs the strict parse. Blank text leaves the default Money, while text
        // such as "abc" is refused with a message quoting it.
        if (v.metaType() != QMetaType::fromType<QString>())
            m = Money::fromVariant(v);
        else if (!v.toString().trimmed().isEmpty() && !Money::tryParse(v.toString().trimmed(), &m))
            throw UserError(QStringLiteral("“%1”不是数字！").arg(v.toString()));
        return QVariant::fromValue(m);
    }
    case K::CardKey: {
        const QString plain = v.toString();
        // A cleared key is written as empty text and not sealed.
        return plain.isEmpty() ? QString() : sealSecret(plain);
    }
    case K::ProgramPath:
        return checkedBoxFile(v.toString());
    }
    return v;
}

// A key counts as chosen only above zero: null, 0, negative numbers and text that is no number all
// mean that nothing was chosen.
bool hasValue(const QVariant& key)
{
    return !key.isNull() && key.toLongLong() > 0;
}

// Columns saveMealPeriod may write. Aut_ID is left out on purpose of the update: it selects the
// row and is refused as a value.
const QStringList kPeriodColumns{QStringLiteral("B_Type"), QStringLiteral("B_ID"),      QStringLiteral("B_Name"),
                                 QStringLiteral("BeginDate"), QStringLiteral("EndDate"), QStringLiteral("OrderDate"),
                                 QStringLiteral("Remark")};

bool isPeriodTime(const QString& column)
{
    return column.compare(QLatin1String("BeginDate"), Qt::CaseInsensitive) == 0
           || column.compare(QLatin1String("EndDate"), Qt::CaseInsensitive) == 0
           || column.compare(QLatin1String("OrderDate"), Qt::CaseInsensitive) == 0;
}

} // namespace

// The span points at the constant table, so it stays valid for the life of the program and nothing
// is copied.
std::span<const OptionColumn> editedOptionColumns()
{
    return kColumns;
}

// Reads the row with the lowest Aut_ID, the same one saveSysOptions updates through MIN(Aut_ID);
// the two must keep choosing alike.
QVariantHash readOptionValues(Db& db)
{
    const auto row = db.one(QStringLiteral("SELECT * FROM S_Option ORDER BY Aut_ID"));
    if (!row)
        throw DbError(QStringLiteral("系统参数表 S_Option 没有记录"));
    QVariantHash out;
    for (const OptionColumn& c : kColumns) {
        const QString name = QString::fromLatin1(c.column);
        // The words "not found" matter: errorResponse looks for them and, for the Corvane program,
        // adds the advice to back up and repair the catalog.
        if (!row->has(name))
            throw DbError(QStringLiteral("S_Option 字段 %1 not found").arg(name));
        QVariant v = stored(c, row->value(name));
        if (c.kind == K::CardKey) {
            try {
                // The screen gets the key in plain form. When opening fails it gets empty text,
                // and if that is left untouched changedOptions sees no difference, so the stored
                // key is not overwritten.
                v = openStoredKey(v.toString());
            } catch (const Error&) {
                // Another site's key: the operator types the key text again.
                v = QString();
            }
        }
        out.insert(name, v);
    }
    return out;
}

// Keeps what is new or different in shownNow: RowHeight 20 at opening and 24 now gives just
// RowHeight 24. A key present only in shownAtOpen is ignored.
QVariantHash changedOptions(const QVariantHash& shownAtOpen, const QVariantHash& shownNow)
{
    QVariantHash out;
    for (auto it = shownNow.constBegin(); it != shownNow.constEnd(); ++it)
        if (!shownAtOpen.contains(it.key()) || shownAtOpen.value(it.key()) != it.value())
            out.insert(it.key(), it.value());
    return out;
}

// With both defaults absent the discount one is reported first, as 1145; 1146 appears only once
// disFAAut_ID is set.
void checkOptionDefaults(const QVariant& disFAAut_ID, const QVariant& XFAut_ID, ProgramKind program)
{
    if (!hasValue(disFAAut_ID))
        throw UserError::numbered(1145, program);
    if (!hasValue(XFAut_ID))
        throw UserError::numbered(1146, program);
}

// Applies the rule of checkOptionDefaults to the stored row, but answers false instead of
// throwing, also when there is no row.
bool posDefaultsPresent(Db& db)
{
    const auto row = db.one(QStringLiteral("SELECT disFAAut_ID, XFAut_ID FROM S_Option ORDER BY Aut_ID"));
    return row && hasValue(row->value(QStringLiteral("disFAAut_ID"))) && hasValue(row->value(QStringLiteral("XFAut_ID")));
}

// Blank means no program and is accepted. Otherwise the path must be absolute and comes back
// normalised: /usr/local/../bin/x becomes /usr/bin/x. Whether the file exists is not checked here
// but in startBoxFile.
QString checkedBoxFile(const QString& path)
{
    const QString p = path.trimmed();
    if (p.isEmpty())
        return {};
    if (!QDir::isAbsolutePath(p))
        throw UserError(QStringLiteral("钱箱程序请选择完整的文件路径（例如 /usr/local/bin/opendrawer）！"));
    return QDir::cleanPath(p);
}

// Tests the file at each start, since it may have been moved or lost its execute permission after
// the option was saved. A path that fails a test gives false, not an error.
bool startBoxFile(const QString& boxFile)
{
    const QString p = boxFile.trimmed();
    if (p.isEmpty() || !QDir::isAbsolutePath(p))
        return false;
    const QFileInfo info(p);
    if (!info.isFile() || !info.isExecutable())
        return false;
    return platform::startExternalProgram(QDir::cleanPath(p));
}

Rows numberingRules(Db& db)
{
    return db.query(QStringLiteral("SELECT Aut_ID, BillType, BillCaption, Prex, isOperator, isYear, isDate, iLen, "
                                   "LastID, isPerDate, isUse, isFD FROM D_BID ORDER BY Aut_ID"));
}

// Columns of a numbering rule that saveSysOptions accepts. The list is built on the first call and
// shared afterwards, so the reference stays valid.
const QStringList& numberingColumns()
{
    static const QStringList cols{QStringLiteral("BillType"), QStringLiteral("BillCaption"), QStringLiteral("Prex"),
                                  QStringLiteral("isOperator"), QStringLiteral("isYear"),    QStringLiteral("isDate"),
                                  QStringLiteral("iLen"),       QStringLiteral("LastID"),    QStringLiteral("isPerDate"),
                                  QStringLiteral("isUse"),      QStringLiteral("isFD")};
    return cols;
}

// Checks the two defaults, converts the options, and then writes the options and numbering rules
// in one transaction. The commit is reached only when each update went through.
void saveSysOptions(Db& db, const QVariantHash& options, const QList<QVariantHash>& numbering, ProgramKind program)
{
    {
        // A default the caller leaves alone counts as it is stored.
        const auto stored = db.one(QStringLiteral("SELECT disFAAut_ID, XFAut_ID FROM S_Option ORDER BY Aut_ID"));
        // Saving Skin alone therefore still requires both defaults to be present in the stored
        // row. Without a row the value is null, and the check refuses it.
        auto chosen = [&](const QString& column) {
            return options.contains(column) ? options.value(column) : stored ? stored->value(column) : QVariant();
        };
        checkOptionDefaults(chosen(QStringLiteral("disFAAut_ID")), chosen(QStringLiteral("XFAut_ID")), program);
    }

    // Converted before the transaction opens, so a bad number, a relative program path or an
    // unknown column stops the save before any write.
    Params values;
    for (auto it = options.constBegin(); it != options.constEnd(); ++it) {
        const OptionColumn* c = findColumn(it.key());
        if (!c)
            throw DbError(QStringLiteral("系统参数不能保存字段 %1").arg(it.key()));
        values.append({QString::fromLatin1(c->column), toWrite(*c, it.value())});
    }

    Transaction tx(db);
    if (!values.isEmpty()) {
        // Looked up only when there are options to write, so a save of numbering rules alone skips
        // this update.
        const auto key = db.scalar(QStringLiteral("SELECT MIN(Aut_ID) FROM S_Option"));
        if (key.isNull())
            throw DbError(QStringLiteral("系统参数表 S_Option 没有记录"));
        db.updateRow(QStringLiteral("S_Option"), values, {{QStringLiteral("Aut_ID"), key}});
    }
    for (const QVariantHash& rule : numbering) {
        const QVariant id = rule.value(QStringLiteral("Aut_ID"));
        Params rv;
        for (auto it = rule.constBegin(); it != rule.constEnd(); ++it) {
            // The key selects the row below and must not appear among the values to set.
            if (it.key().compare(QLatin1String("Aut_ID"), Qt::CaseInsensitive) == 0)
                continue;
            const auto col = std::find_if(numberingColumns().begin(), numberingColumns().end(), [&](const QString& c) {
                return c.compare(it.key(), Qt::CaseInsensitive) == 0;
            });
            if (col == numberingColumns().end())
                throw DbError(QStringLiteral("编号规则不能保存字段 %1").arg(it.key()));
            const bool isText = *col == QLatin1String("BillType") || *col == QLatin1String("BillCaption")
                                || *col == QLatin1String("Prex");
            // Columns other than the three texts are stored as integers: true becomes 1, and text
            // that is no number becomes 0.
            rv.append({*col, isText ? QVariant(it.value().toString()) : QVariant(it.value().toInt())});
        }
        // A rule that carries nothing but its key causes no update.
        if (!rv.isEmpty())
            db.updateRow(QStringLiteral("D_BID"), rv, {{QStringLiteral("Aut_ID"), id}});
    }
    tx.commit();
}

Rows mealPeriodRows(Db& db)
{
    return db.query(QStringLiteral("SELECT Aut_ID, B_Type, B_ID, B_Name, BeginDate, EndDate, OrderDate FROM B_BC ORDER BY Aut_ID"));
}

// Creates the row with just B_Type filled, using one of the two values saveMealPeriod allows. The
// returned key is what saveMealPeriod needs to fill in the rest.
qint64 AddMealPeriod(Db& db)
{
    return db.insert(QStringLiteral("INSERT INTO B_BC (B_Type) VALUES (:t) RETURNING Aut_ID"),
                     {{QStringLiteral(":t"), QStringLiteral("当天")}});
}

// Turns a time in one of several forms into a date-time on day zero, so stored periods compare by
// time of day alone. Null gives an invalid date-time, and a value that fits no form raises the
// message asking for hours and minutes.
QDateTime mealPeriodTime(const QVariant& value)
{
    // Only the time of day counts; it is kept on the platform's day zero.
    static const QDate kDayZero(1899, 12, 30);
    if (value.isNull())
        return {};
    if (value.metaType().id() == QMetaType::QTime)
        return QDateTime(kDayZero, value.toTime());
    const QString text = value.toString().trimmed();
    // Typed forms come first: "9:05" and "09:05:30" both match here, and the second keeps its
    // seconds.
    for (const char* f : {"H:mm", "H:mm:ss"}) {
        const QTime t = QTime::fromString(text, QLatin1String(f));
        if (t.isValid())
            return QDateTime(kDayZero, t);
    }
    const QDateTime dt = parseDbDateTime(value);
    if (!dt.isValid())
        throw UserError(QStringLiteral("时间请按 时:分 输入（例如 11:30）！"));
    // A full date-time loses its date and its seconds: 11:30:45 on some day becomes 11:30 on day
    // zero.
    return QDateTime(kDayZero, QTime(dt.time().hour(), dt.time().minute()));
}

// Goes through all the values before the single update, so one refused column, type or time leaves
// the row as it was. An empty set writes nothing.
void saveMealPeriod(Db& db, qint64 autId, const QVariantHash& values)
{
    Params sets;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const auto col = std::find_if(kPeriodColumns.begin(), kPeriodColumns.end(),
                                      [&](const QString& c) { return c.compare(it.key(), Qt::CaseInsensitive) == 0; });
        if (col == kPeriodColumns.end())
            throw DbError(QStringLiteral("营业班次不能保存字段 %1").arg(it.key()));
        if (*col == QLatin1String("B_Type") && it.value().toString() != QStringLiteral("当天")
            && it.value().toString() != QStringLiteral("次日"))
            throw UserError(QStringLiteral("限制只能是“当天”或“次日”！"));
        // The three time columns are normalised by mealPeriodTime; the others are stored as text.
        sets.append({*col, isPeriodTime(*col) ? QVariant(mealPeriodTime(it.value())) : QVariant(it.value().toString())});
    }
    if (!sets.isEmpty())
        db.updateRow(QStringLiteral("B_BC"), sets, {{QStringLiteral("Aut_ID"), autId}});
}

void deleteMealPeriod(Db& db, qint64 autId)
{
    db.exec(QStringLiteral("DELETE FROM B_BC WHERE Aut_ID = :id"), {{QStringLiteral(":id"), autId}});
}

// Each pair holds the row's key first and its name second, in key order; consumptionTypes answers
// in the same shape.
QList<std::pair<qint64, QString>> discountSchemes(Db& db)
{
    QList<std::pair<qint64, QString>> out;
    for (const Row& r : db.query(QStringLiteral("SELECT Aut_ID, disName FROM disFA ORDER BY Aut_ID")))
        out.append({r.integer(QStringLiteral("Aut_ID")), r.text(QStringLiteral("disName"))});
    return out;
}

QList<std::pair<qint64, QString>> consumptionTypes(Db& db)
{
    QList<std::pair<qint64, QString>> out;
    for (const Row& r : db.query(QStringLiteral("SELECT Aut_ID, XWay FROM B_XF ORDER BY Aut_ID")))
        out.append({r.integer(QStringLiteral("Aut_ID")), r.text(QStringLiteral("XWay"))});
    return out;
}

} // namespace core
