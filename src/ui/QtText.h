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

// A menu item's text (menuText's '&' marks) as a dbusmenu label shows it: dbusmenu reads a
// lone '_' as an access key's mark and "__" as one '_', and has no mark of its own for '&'.
// The tray carries no access keys, so a mark of Qt's is dropped, never turned into one.
inline QString dbusMenuLabel(const QString& text) {
    QString label;
    label.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;  // "&&" is one '&'; '&' before anything else marks it
        }
        if (text[i] == QLatin1Char('_')) {
            label += QLatin1Char('_');
        }
        label += text[i];
    }
    return label;
}

}  // namespace kestrova
