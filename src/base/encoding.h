// Character sets at the edges of the program: UTF-8 inside, GBK (as GB18030) where a browser or the
// client script file reads it, and the several forms in which request values arrive.
#pragma once

#include <string>
#include <string_view>

namespace orvanta {

bool IsValidUtf8(std::string_view bytes);
// UTF-8 to GB18030 (the superset of GBK that browsers read under the GB2312 label); nothing is lost.
std::string Utf8ToGbk(std::string_view utf8);
// GBK/GB18030 bytes to UTF-8; invalid sequences become U+FFFD.
std::string GbkToUtf8(std::string_view gbk);
std::string Latin1ToUtf8(std::string_view latin1);
// Decodes one request name or value ('+' is a blank in form encoding):
// a text with %uXXXX is read the way unescape() reverses escape() (%XX and %uXXXX are code points);
// any other text is percent-decoded to bytes, read as UTF-8 when valid, else as GBK, else as Latin-1.
std::string DecodeRequestValue(std::string_view raw, bool plusIsSpace = true);

}  // namespace orvanta
