#!/usr/bin/env bash
# Brings translations/*.ts up to date with the translatable texts of the
# sources and forms: new texts come in unfinished, texts no longer used are
# dropped.  Fill them in with Qt Linguist (linguist translations/ktsmart_zh_CN.ts)
# or any text editor; the build makes the .qm files the program loads.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
folders=()
for d in app common config comm monitor params scope table; do
    [[ -d $d ]] && folders+=("$d")
done
lupdate -no-obsolete -locations none "${folders[@]}" -ts translations/ktsmart_en.ts translations/ktsmart_zh_CN.ts
