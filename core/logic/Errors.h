#pragma once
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

// A business rule refused what the operator asked for; nothing was changed.
class UserError : public Error
{
public:
    using Error::Error;
};

// Another station changed the row since it was read (a compare-and-set found no row).
class ConflictError : public UserError
{
public:
    using UserError::UserError;
};

} // namespace core
