#include "schema/SchemaModel.h"
#include "schema/core/SchemaText.h"
#include "schema/reports/SchemaText.h"
#include "schema/stock/SchemaText.h"
#include "schema/tableservice/SchemaText.h"

#include <array>
#include <cstddef>

namespace schema {

// The one description of every catalog this suite makes. Both engines' DDL, the test's
// list of columns and the local files are generated from it.
//
//   table NAME [like OTHER] [in CATALOG ...]   catalogs: business (default), temp, dit
//     Column:type[=default] ...                 several per line, in column order
//   index TABLE(col, col)     unique TABLE(col, col)     unique TABLE(col) where CONDITION
//   view NAME ... end         portable SQL, run as it stands on both engines
//
// Types: key (identity row key), int, bit (0/1, default 0), money (DECIMAL(19,4), default 0
// unless given), datetime, text (50 characters) or text(n), memo (long text), blob.
// A bare name is text(50). Defaults: a number, 'text', or now (the current local time).
//
// Each subsystem keeps its part in its own folder (schema/<subsystem>/SchemaText.h).

namespace {

// Joins the parts at compile time, so the text is there before any code can ask for it.
template <std::size_t... N>
constexpr auto joinParts(const char (&... parts)[N])
{
    std::array<char, (N + ...) - sizeof...(N) + 1> out{};
    std::size_t at = 0;
    auto append = [&](const char* part, std::size_t size) {
        for (std::size_t i = 0; i + 1 < size; ++i)
            out[at++] = part[i];
    };
    (append(parts, N), ...);
    return out;
}

// A table that copies another ("like") follows it, so a part only copies its own tables or
// those of a part before it.
constexpr auto kJoined = joinParts(kCoreSchemaText, kTableServiceSchemaText, kStockSchemaText,
                                   kReportsSchemaText);

} // namespace

const char* const kSchemaText = kJoined.data();

} // namespace schema
