#!/bin/sh
# The programs read "language.ini" and "language.cs" as GBK with Windows line ends; the
# texts are kept here in UTF-8 and turned into the shipped files by this script.
set -e
here=$(dirname "$0")
for f in language.ini language.cs; do
    sed 's/\r$//; s/$/\r/' "$here/$f" | iconv -f UTF-8 -t GBK > "$here/../files/$f"
done
