// Conversions between what crosses the window-system interface (code page
// 936 texts, 0x00BBGGRR colours, Font records) and what Qt draws with.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include "platform/platform.h"

namespace ws::x11 {

QString fromGbk(const char* text);
// Win32 line breaks become Qt's, so that painted and boxed texts break alike.
QString fromGbkLines(const char* text);
QByteArray toGbk(const QString& text);
// For standard error: the character set of the locale the environment names
// (LC_ALL, LC_CTYPE, LANG), UTF-8 under C and POSIX.
QByteArray toLocaleCharset(const QString& text);

// kDefaultColour stands for the button face.
QColor toQColor(Colour colour);
QColor buttonFace();

// pixelHeight is the em height, as a negative Win32 font height is.
QFont makeFont(const Font& font);
QFont defaultGuiFont();

}  // namespace ws::x11
