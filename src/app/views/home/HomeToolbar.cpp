/*
 * Lays out four buttons in one row against the right edge and keeps the pending and add ones in
 * step with the items passed to show(). Settings and Help get their items once, in the
 * constructor. Every button is made by button(), which wires its callback, and gets its look from
 * apply(), so text, tint, tooltip and icon change together on the same widget.
 */
#include "app/views/home/HomeToolbar.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QToolButton>

#include "app/views/sheetkit/HomeTint.h"
#include "ui/EmberFont.h"
#include "ui/Symbols.h"

namespace kestrova::app {

namespace {
constexpr double toolbarSymbolSize = 15;
}

// actions_ is declared before the buttons and so is built first; button() copies each callback out
// of it, so that order must stay.
HomeToolbar::HomeToolbar(Actions actions, QWidget* parent)
    : QWidget(parent),
      actions_(std::move(actions)),
      pending_(button(actions_.pending)),
      settings_(button(actions_.settings)),
      help_(button(actions_.help)),
      add_(button(actions_.add)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(6);
    row->addStretch(1);
    row->addWidget(pending_);
    row->addWidget(settings_);
    row->addWidget(help_);
    row->addSpacing(12);
    row->addWidget(add_);
    apply(settings_, HomeRows::settingsItem());
    apply(help_, HomeRows::helpItem());
}

void HomeToolbar::show(const HomeRows::ToolbarItem& pending, const HomeRows::ToolbarItem& add) {
    // The once-a-second tick mostly brings the same items: redraw only a change.
    if (!(pending == shownPending_)) {
        apply(pending_, pending);
        shownPending_ = pending;
    }
    if (!(add == shownAdd_)) {
        apply(add_, add);
        shownAdd_ = add;
    }
}

QToolButton* HomeToolbar::button(const std::function<void()>& action) {
    auto* made = new QToolButton(this);
    made->setAutoRaise(true);
    made->setFocusPolicy(Qt::StrongFocus);
    made->setFont(EmberFont::font(EmberFont::emberBody(12.5, EmberFont::BodyWeight::medium)));
    // The lambda keeps its own copy of the callback. An empty one makes the press do nothing,
    // since calling an empty std::function throws.
    connect(made, &QToolButton::clicked, this, [action] {
        if (action) {
            action();
        }
    });
    return made;
}

void HomeToolbar::apply(QToolButton* button, const HomeRows::ToolbarItem& item) {
    const QString title = QString::fromStdString(item.title);
    const QColor& color = homeColor(item.tint);
    if (button->text() != title) {
        button->setText(title);
    }
    button->setToolTip(QString::fromStdString(item.help));
    button->setAccessibleName(title);
    // An item may gain or lose its symbol between calls, so both branches set the icon and the
    // style; otherwise a text-only button would keep its old icon.
    if (item.symbol.empty()) {
        button->setIcon({});
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    } else {
        button->setIcon(QIcon(QPixmap::fromImage(Symbols::image(item.symbol, toolbarSymbolSize, color))));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::WindowText, color);
    button->setPalette(palette);
}

}  // namespace kestrova::app
