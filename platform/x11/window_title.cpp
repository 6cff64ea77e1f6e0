#include "platform/x11/window_title.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <cstdlib>

#include "platform/x11/text.h"
#include "platform/x11/x11_connection.h"

namespace ws::x11 {
namespace {

// Compound Text (X Consortium, "Compound Text Encoding" 1.1.xf86.1): ASCII in
// GL and the right half of Latin-1 in GR at the start; ESC $ ) A designates
// GB 2312 to GR, whose characters then stand as their EUC-CN bytes, and
// ESC - A designates Latin-1's right half again.
constexpr char kGb2312ToGr[] = "\x1b$)A";
constexpr char kLatin1ToGr[] = "\x1b-A";

bool inGb2312(const QByteArray& gbk) {
    // GBK keeps GB 2312's codes and adds its own outside this range.
    if (gbk.size() != 2) return false;
    const auto lead = static_cast<unsigned char>(gbk[0]);
    const auto trail = static_cast<unsigned char>(gbk[1]);
    return lead >= 0xA1 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE;
}

// Compound Text has no C1 controls and, in GL, only tab and newline.
bool textCharacter(char32_t c) {
    return c == '\t' || c == '\n' || (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF);
}

class LegacyTitleKeeper : public QObject {
  public:
    bool eventFilter(QObject* object, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::WindowTitleChange) return false;
        auto* widget = qobject_cast<QWidget*>(object);
        // Shown, Qt has created the X window and written its own WM_NAME;
        // popups and tooltips have no title.
        if (widget == nullptr || !widget->isWindow() || widget->internalWinId() == 0 ||
            widget->windowType() == Qt::Popup || widget->windowType() == Qt::ToolTip) {
            return false;
        }
        writeLegacyTitle(widget->internalWinId(), widget->windowTitle());
        return false;
    }

  private:
    static void writeLegacyTitle(WId window, const QString& title) {
        xcb_connection_t* connection = xConnection();
        if (connection == nullptr) return;
        static const xcb_atom_t compoundText = [connection] {
            const char name[] = "COMPOUND_TEXT";
            auto cookie = xcb_intern_atom(connection, 0, sizeof name - 1, name);
            xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
            const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
            std::free(reply);
            return atom;
        }();
        const LegacyTitle text = legacyTitle(title);
        const xcb_atom_t type = text.latin1 ? xcb_atom_t{XCB_ATOM_STRING} : compoundText;
        if (type == XCB_ATOM_NONE) return;
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window),
                            XCB_ATOM_WM_NAME, type, 8, static_cast<uint32_t>(text.bytes.size()),
                            text.bytes.constData());
        xcb_flush(connection);
    }
};

}  // namespace

LegacyTitle legacyTitle(const QString& title) {
    LegacyTitle result;
    const QList<uint> characters = title.toUcs4();
    for (uint c : characters) {
        if (c > 0xFF || !textCharacter(c)) result.latin1 = false;
    }
    if (result.latin1) {
        result.bytes = title.toLatin1();
        return result;
    }
    bool grLatin1 = true;
    for (uint c : characters) {
        if (c < 0x80) {
            result.bytes.append(textCharacter(c) ? static_cast<char>(c) : '?');
            continue;
        }
        if (c <= 0xFF && textCharacter(c)) {
            if (!grLatin1) result.bytes.append(kLatin1ToGr);
            grLatin1 = true;
            result.bytes.append(static_cast<char>(c));
            continue;
        }
        const QByteArray gbk = toGbk(QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1));
        if (!inGb2312(gbk)) {
            result.bytes.append('?');
            continue;
        }
        if (grLatin1) result.bytes.append(kGb2312ToGr);
        grLatin1 = false;
        result.bytes.append(gbk);
    }
    // A reader that joins it to other text finds the initial state again.
    if (!grLatin1) result.bytes.append(kLatin1ToGr);
    return result;
}

void keepLegacyTitles() {
    static LegacyTitleKeeper keeper;
    QApplication::instance()->installEventFilter(&keeper);
}

}  // namespace ws::x11
