// A Mifare reader plugged in through the PC/SC service (pcsclite), as the card routines use it.
#pragma once
#include "platform/logic/CardReader.h"

namespace platform {

// The first PC/SC reader of the workstation, reached with the storage-card commands that
// contactless PC/SC readers offer for Mifare Classic cards (load key, authenticate, read and
// update binary). Without the service or a plugged reader every call answers
// kCardNoDriver, so the programs see "no reader". The area is the sector: its three data
// blocks are the card's 48-byte block, its fourth block holds the keys.
class PcscCardReader : public CardReader
{
public:
    int deviceNumber(quint32* number) override;
    void beep(int milliseconds) override;
    int readBlock(int control, int area, int keyMode, const QByteArray& key, QByteArray* serial,
                  QByteArray* block) override;
    int writeBlock(int control, int area, int keyMode, const QByteArray& key, QByteArray* serial,
                   const QByteArray& block) override;
    int changeKey(int control, int area, int keyMode, const QByteArray& oldKey,
                  const QByteArray& newKey, QByteArray* serial) override;
};

// Whether the access bits of a sector trailer (its bytes 6 to 8) are well formed and let
// key A rewrite key A while key B stays readable, so that a key change can keep key B
// and the access bits as they are. Anything else is refused rather than guessed.
bool trailerAllowsKeyAChange(const QByteArray& trailer);

} // namespace platform
