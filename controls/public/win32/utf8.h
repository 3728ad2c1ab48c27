#ifndef TQ735_CONTROLS_WIN32_UTF8_H
#define TQ735_CONTROLS_WIN32_UTF8_H

#include <string>

namespace tq735 {

// The rules work in UTF-8, the wide Windows functions in UTF-16.
std::wstring Utf16(const std::string &text);
std::string Utf8(const std::wstring &text);

} // namespace tq735

#endif
