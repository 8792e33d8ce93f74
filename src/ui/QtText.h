#pragma once

#include <QString>

#include <string_view>

namespace kestrova {

// The core's UTF-8 text as Qt's text.
inline QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// A tooltip that shows `text` as written. Qt reads any tooltip that might be markup as
// markup, so a name from outside (a desktop entry's Name=, a nickname) would otherwise be
// drawn as HTML, and an <img> in it opened as a file on the window's thread. Empty stays
// empty: no tooltip.
inline QString plainTip(const QString& text) {
    if (text.isEmpty()) {
        return {};
    }
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

// A menu item's text as written: an '&' in a name is no mnemonic.
inline QString menuText(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

// A menu item's text that Qt's own dbusmenu export hands a panel as written. dbusmenu
// reads "__" as one '_' and a lone '_' as a shortcut mark, and has no mark of its own for
// '&'; Qt turns the first '&' of the text into '_' and passes the rest as they are. So
// each '_' is doubled and Qt's one '&' put where it makes a '_' the name has anyway;
// without one before the first '&' of the name, it marks that '&' as the shortcut, the
// only mark left on the text.
inline QString dbusMenuText(QString text) {
    text.replace(QLatin1Char('_'), QStringLiteral("__"));
    const qsizetype ampersand = text.indexOf(QLatin1Char('&'));
    if (ampersand < 0 || ampersand == text.size() - 1) {
        return text;  // Qt leaves a last '&' as it is
    }
    const qsizetype underscore = text.indexOf(QLatin1Char('_'));
    if (underscore >= 0 && underscore < ampersand) {
        text[underscore] = QLatin1Char('&');
    } else {
        text.insert(ampersand, QLatin1Char('&'));
    }
    return text;
}

}  // namespace kestrova
