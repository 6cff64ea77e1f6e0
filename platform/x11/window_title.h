// WM_NAME, the title that older tools and window managers read (xdotool's
// search, panels that know no _NET_WM_NAME). Qt writes it from UTF-8 bytes
// as if they were in the locale's encoding, which is wrong in every locale
// but a UTF-8 one; ours is written in ICCCM's own encodings instead, the
// same in every locale.
#pragma once

#include <QByteArray>
#include <QString>

namespace ws::x11 {

struct LegacyTitle {
    bool latin1 = true;  // STRING (ISO 8859-1), else COMPOUND_TEXT
    QByteArray bytes;
};

// Latin-1 when every character is in it, else Compound Text with GB 2312 for
// the Chinese characters; a character neither has becomes '?'.
LegacyTitle legacyTitle(const QString& title);

// Once, after the application is up: every top-level window's WM_NAME is
// written anew whenever it is shown or its title changes.
void keepLegacyTitles();

}  // namespace ws::x11
