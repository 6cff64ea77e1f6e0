#include "platform/x11/text.h"

#include <QApplication>
#include <QPalette>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cerrno>
#include <clocale>
#include <iconv.h>
#include <langinfo.h>

namespace ws::x11 {

QString fromGbk(const char* text) {
    if (text == nullptr) return {};
    QStringDecoder decoder("GBK");
    return decoder(QByteArrayView(text));
}

QString fromGbkLines(const char* text) {
    QString result = fromGbk(text);
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return result;
}

QByteArray toGbk(const QString& text) {
    QStringEncoder encoder("GBK");
    return encoder(text);
}

QByteArray toLocaleCharset(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // LC_CTYPE as the environment names it, read without setting the
    // process's locale (which Qt does only later, if at all).
    locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) return utf8;
    const QByteArray codeset(nl_langinfo_l(CODESET, locale));
    freelocale(locale);
    // ASCII, the C locale's, has no Chinese at all: UTF-8 is what a terminal
    // there most likely shows, rather than a line of question marks.
    if (codeset == "UTF-8" || codeset == "ANSI_X3.4-1968") return utf8;
    iconv_t converter = iconv_open((codeset + "//TRANSLIT").constData(), "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) return utf8;
    QByteArray result;
    QByteArray in = utf8;
    char* input = in.data();
    std::size_t inputLeft = static_cast<std::size_t>(in.size());
    char buffer[256];
    while (inputLeft > 0) {
        char* output = buffer;
        std::size_t outputLeft = sizeof buffer;
        const std::size_t done = iconv(converter, &input, &inputLeft, &output, &outputLeft);
        result.append(buffer, static_cast<qsizetype>(sizeof buffer - outputLeft));
        if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // Not even transliterated: one '?' for the character.
            result.append('?');
            do {
                ++input;
                --inputLeft;
            } while (inputLeft > 0 && (static_cast<unsigned char>(*input) & 0xC0) == 0x80);
        }
    }
    iconv_close(converter);
    return result;
}

QColor buttonFace() {
    return QApplication::palette().color(QPalette::Button);
}

QColor toQColor(Colour colour) {
    if (colour == kDefaultColour) return buttonFace();
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

QFont defaultGuiFont() {
    // A CJK-capable sans at the size of the usual GUI font.
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    return font;
}

QFont makeFont(const Font& font) {
    if (font.face == nullptr) return defaultGuiFont();
    QFont result(fromGbk(font.face));
    result.setPixelSize(font.pixelHeight > 0 ? font.pixelHeight : defaultGuiFont().pixelSize());
    result.setWeight(QFont::Normal);
    result.setItalic(false);
    result.setUnderline(false);
    result.setStrikeOut(false);
    return result;
}

}  // namespace ws::x11
