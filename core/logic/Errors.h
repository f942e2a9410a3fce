// The errors that logic throws and the screens show.
#pragma once
#include "core/logic/ProgramKind.h"

#include <QString>
#include <stdexcept>

namespace core {

// Base of the errors that logic throws; the text is what the operator sees.
class Error : public std::runtime_error
{
public:
    explicit Error(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const noexcept { return m_text; }

private:
    QString m_text;
};

// The database refused or failed a statement; the text carries the driver's message.
class DbError : public Error
{
public:
    explicit DbError(const QString& text, const QString& sql = {}) : Error(text), m_sql(sql) {}
    const QString& sql() const noexcept { return m_sql; }

private:
    QString m_sql;
};

// A business rule refused what the operator asked for; nothing was changed. A refusal of the
// message file carries its number (as written there: "0011" is not "11"), so the screens
// can show it as the numbered messages are shown.
class UserError : public Error
{
public:
    explicit UserError(const QString& text, const QString& number = {}) : Error(text), m_number(number) {}

    // The refusal of a numbered message, its text read from the language file.
    static UserError numbered(const QString& number, ProgramKind program = ProgramKind::Corvane);
    static UserError numbered(int number, ProgramKind program = ProgramKind::Corvane);

    // Empty for a refusal worded by the code.
    const QString& messageNumber() const noexcept { return m_number; }

private:
    QString m_number;
};

// Another station changed the row since it was read (a compare-and-set found no row).
class ConflictError : public UserError
{
public:
    using UserError::UserError;
};

// What a station is told when another one changed what its screen showed.
inline const QString kChangedMeanwhile = QStringLiteral("数据已被其他站点修改，请刷新后再试");

} // namespace core
