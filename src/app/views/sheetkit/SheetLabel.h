#pragma once

#include <QColor>
#include <QString>
#include <functional>

#include "ui/EmberFont.h"

class QLabel;
class QWidget;

namespace kestrova::app {

// A plain-text label in a kit text style and colour, as the sheets set their words;
// never rich text, so a name or a log line is shown exactly as written.
QLabel* sheetLabel(const QString& text, const EmberFont::TextStyle& style, const QColor& color,
                   bool wraps = false, QWidget* parent = nullptr);

// A wrapped sheetLabel whose words may break anywhere they are longer than a line (a host,
// a name or a version from a file), rather than widen the sheet past its side.
QLabel* wrappedLabel(const QString& text, const EmberFont::TextStyle& style, const QColor& color,
                     QWidget* parent = nullptr);
// Gives such a label new words; a screen reader reads them as written.
void setWrappedText(QLabel& label, const QString& text);

// Sets a label's text colour.
void setLabelColor(QLabel& label, const QColor& color);

}  // namespace kestrova::app

class QScrollArea;
class QVBoxLayout;

namespace kestrova::app {

// A vertical scroll area over the wall with a transparent column inside; the
// column's layout is returned with no margins and no spacing.
QScrollArea* sheetScroll(QVBoxLayout*& column);

// A settings page's room from the sheet's sides and its bottom, as its card list has; the
// scroll bar stays at the sheet's edge, outside it.
inline constexpr int pageSide = 20;
inline constexpr int pageBottom = 24;

}  // namespace kestrova::app

class QPushButton;

namespace kestrova::app {

// A plain text button of a page's header: no frame, the title in `color`, an optional
// leading symbol (the back button's chevron).
QPushButton* pageButton(const QString& title, const EmberFont::TextStyle& style,
                        const QColor& color, const char* symbol = nullptr);
// A page's back button: the chevron and `title` in the accent; a click calls `onBack`.
QPushButton* pageBackButton(const QString& title, std::function<void()> onBack);

}  // namespace kestrova::app
