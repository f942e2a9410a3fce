// The Chinese capital form of an amount of money, as printed on receipts and shown by grids.
#pragma once
#include "core/logic/Money.h"

#include <QString>

namespace core {

// "壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分" for 1234567.89; the amount is rounded to the fen
// first. Whole yuan and amounts that stop at the jiao end in "整"; a negative amount starts
// with "负"; zero is "零元整".
QString capitalAmount(Money amount);

} // namespace core
