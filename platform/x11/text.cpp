#include "platform/x11/text.h"

#include <QApplication>
#include <QPalette>
#include <QStringDecoder>
#include <QStringEncoder>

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

QByteArray gbkToUtf8(const char* text) {
    return fromGbkLines(text).toUtf8();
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
