// The Chinese capital form of an amount ("壹佰贰拾叁元肆角伍分"), shared by the grids and the print templates.
#pragma once
#include "core/logic/Money.h"

#include <QString>

namespace core {

// The amount rounded half away from zero to the fen and written in capital numerals, as on
// cheques and invoices: "零元整" for nothing, "整" when there are no jiao or fen, a run of
// zeros inside the yuan read as one "零", "负" before a negative amount.
QString ChineseCapitalAmount(Money amount);

} // namespace core
