#include "user_charset.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <clocale>
#include <cstring>
#include <langinfo.h>
#endif

namespace tq735 {

Charset UserCharset()
{
#ifdef _WIN32
    return GetConsoleOutputCP() == CP_UTF8 ? Charset::kUtf8 : Charset::kAscii;
#else
    // Only the character type is taken from the environment: numbers are
    // still read and written the same everywhere.
    if (std::setlocale(LC_CTYPE, "") == nullptr)
        return Charset::kAscii;
    const char *codeset = nl_langinfo(CODESET);
    return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0 ? Charset::kUtf8
                                                                    : Charset::kAscii;
#endif
}

} // namespace tq735
