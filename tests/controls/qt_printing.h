#ifndef TQ735_TESTS_CONTROLS_QT_PRINTING_H
#define TQ735_TESTS_CONTROLS_QT_PRINTING_H

#include <QString>
#include <ostream>

// Lets test failures show Qt strings as text.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

#endif
