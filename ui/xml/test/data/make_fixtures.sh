#!/usr/bin/env bash
# Regenerates the encoding fixtures of the XML reader tests from UTF-8
# text with iconv. The generated files are kept in the repository.
set -euo pipefail
cd "$(dirname "$0")"

body='<Language>
  <BMPMENU>
    <MAJOR_FUN_DPI>DPI 切换 &amp; Grüße</MAJOR_FUN_DPI>
  </BMPMENU>
</Language>
'
printf '%s' "$body" > utf8.xml
printf '\xEF\xBB\xBF%s' "$body" > utf8_bom.xml
{ printf '\xFF\xFE'; printf '%s' "$body" | iconv -f UTF-8 -t UTF-16LE; } > utf16le_bom.xml
{ printf '\xFE\xFF'; printf '%s' "$body" | iconv -f UTF-8 -t UTF-16BE; } > utf16be_bom.xml
printf '<Strings><TaskBar><Exit>Exit</Exit></TaskBar></Strings>\r\n' | iconv -f UTF-8 -t UTF-16LE > utf16le_nomark.xml

printf '<?xml version="1.0" encoding="gb2312"?>\n<Language><BMPMENU><MAJOR_FUN_DPI>鼠标左键</MAJOR_FUN_DPI></BMPMENU></Language>\n' \
  | iconv -f UTF-8 -t GB2312 > gb2312.xml
printf '<?xml version="1.0" encoding="Big5"?>\n<Language><BMPMENU><MAJOR_FUN_DPI>滑鼠左鍵</MAJOR_FUN_DPI></BMPMENU></Language>\n' \
  | iconv -f UTF-8 -t BIG5 > big5.xml
printf '<?xml version="1.0" encoding="Shift_JIS"?>\n<Language><BMPMENU><MAJOR_FUN_DPI>マウス左ボタン</MAJOR_FUN_DPI></BMPMENU></Language>\n' \
  | iconv -f UTF-8 -t SHIFT_JIS > shift_jis.xml
printf '<!DOCTYPE html>\n<html>\n<head>\n<meta name="author" content="qm27t"/>\n<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=KOI8-R"/>\n<title>t</title>\n</head>\n<body><p>Левая кнопка</p></body>\n</html>\n' \
  | iconv -f UTF-8 -t KOI8-R > html_meta.html
# No mark, no declaration, not starting with '<', not UTF-8: the system's
# default 8-bit code page (Windows-1252 under a UTF-8 locale).
printf ' <Language><TaskBar><Exit>Grüße €</Exit></TaskBar></Language>\n' | iconv -f UTF-8 -t CP1252 > ansi.xml
