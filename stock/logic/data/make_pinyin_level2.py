#!/usr/bin/env python3
# Writes PinyinLevel2.inc: the first letter of the pinyin of each GB2312 level-2 character
# (lead bytes 0xD8 to 0xF7, trail bytes 0xA1 to 0xFE), one row of 94 letters per lead byte.
# The letters come from ICU's Han-to-Latin transliteration (the `uconv` tool of icu-devtools);
# a character it leaves untransliterated gets a blank. Run it from this folder after an ICU
# upgrade and review the difference before committing it.
import subprocess

chars = [bytes([lead, trail]).decode('gb2312', errors='replace')
         for lead in range(0xD8, 0xF8) for trail in range(0xA1, 0xFF)]
latin = subprocess.run(['uconv', '-f', 'utf-8', '-t', 'utf-8', '-x', 'Han-Latin; Latin-ASCII'],
                       input='\n'.join(chars) + '\n', capture_output=True, text=True,
                       check=True).stdout.split('\n')
letters = ''.join(t.strip()[0].upper() if t.strip() and t.strip() != c and t.strip()[0].isascii()
                  and t.strip()[0].isalpha() else ' ' for c, t in zip(chars, latin))
assert len(letters) == 32 * 94
with open('PinyinLevel2.inc', 'w', encoding='ascii') as out:
    out.write('// Made by make_pinyin_level2.py; do not edit by hand.\n')
    for row in range(32):
        out.write('"%s", // %02X\n' % (letters[row * 94:(row + 1) * 94], 0xD8 + row))
