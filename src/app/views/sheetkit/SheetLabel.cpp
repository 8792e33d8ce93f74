/*
 * Builds the labels, scroll area and header buttons the sheets are made of. The pieces stack:
 * wrappedLabel is a sheetLabel whose words go through setWrappedText, and pageBackButton is a
 * pageButton with a click handler. The scroll area and the buttons are created without a parent,
 * so the caller has to place them in a widget or layout that takes ownership.
 */
#include "app/views/sheetkit/SheetLabel.h"

#include <QLabel>

#include "ui/EmberAlert.h"
#include "ui/OverlayScrollBar.h"

namespace kestrova::app {

QLabel* sheetLabel(const QString& text, const EmberFont::TextStyle& style, const QColor& color,
                   bool wraps, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // QLabel by default guesses the format from the content, so text that looks like markup would
    // be rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(EmberFont::font(style));
    label->setWordWrap(wraps);
    setLabelColor(*label, color);
    return label;
}

QLabel* wrappedLabel(const QString& text, const EmberFont::TextStyle& style, const QColor& color,
                     QWidget* parent) {
    // Starts empty, so that setWrappedText alone decides both the text and the accessible name.
    QLabel* label = sheetLabel({}, style, color, true, parent);
    setWrappedText(*label, text);
    return label;
}

void setWrappedText(QLabel& label, const QString& text) {
    const QString breaks = EmberAlert::breakable(text);
    // Text changed for breaking is no longer the words as written, so the original goes into the
    // accessible name; otherwise the name is cleared, which also drops one left by earlier text.
    label.setAccessibleName(breaks == text ? QString() : text);
    if (label.text() != breaks) {
        label.setText(breaks);
    }
}

void setLabelColor(QLabel& label, const QColor& color) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    label.setPalette(palette);
}

}  // namespace kestrova::app

#include <QScrollArea>
#include <QVBoxLayout>

namespace kestrova::app {

QScrollArea* sheetScroll(QVBoxLayout*& column) {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The column follows the viewport's width; with the horizontal bar off, content that cannot
    // shrink to it has no bar to reach the rest.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    scroll->viewport()->setAutoFillBackground(false);
    auto* inner = new QWidget;
    column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    scroll->setWidget(inner);
    // setWidget turns the column's background on; the wall is the background here.
    inner->setAutoFillBackground(false);
    new OverlayScrollBar(*scroll);
    return scroll;
}

}  // namespace kestrova::app

#include <QPushButton>

#include "ui/Ember.h"
#include "ui/Symbols.h"

namespace kestrova::app {

QPushButton* pageButton(const QString& title, const EmberFont::TextStyle& style,
                        const QColor& color, const char* symbol) {
    auto* button = new QPushButton(title);
    button->setFlat(true);
    // In a dialog an auto-default button could be pressed by Enter meant for something else.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(EmberFont::font(style));
    if (symbol != nullptr) {
        button->setIcon(QIcon(QPixmap::fromImage(
            Symbols::image(symbol, 11, color, Symbols::Weight::bold, button->devicePixelRatioF()))));
        button->setIconSize(QSize(11, 11));
    }
    // HexArgb keeps the colour's alpha, which the default name format would drop.
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 2px 4px; color: %1; "
                                         "background: transparent; text-align: left; }")
                              .arg(color.name(QColor::HexArgb)));
    return button;
}

QPushButton* pageBackButton(const QString& title, std::function<void()> onBack) {
    auto* button = pageButton(title, EmberFont::emberBody(12.5, EmberFont::BodyWeight::semibold),
                              Ember::ember(), "chevron.left");
    // With the button as context, the handler is disconnected when the button goes. Calling an
    // empty std::function would throw, so without onBack a click does nothing.
    QObject::connect(button, &QPushButton::clicked, button, [onBack = std::move(onBack)] {
        if (onBack) {
            onBack();
        }
    });
    return button;
}

}  // namespace kestrova::app
