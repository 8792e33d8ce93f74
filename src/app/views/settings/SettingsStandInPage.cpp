/*
 * Builds a simple page from a text and a list of titles with actions: one left-aligned button for
 * each pair, in list order, with the text below them.
 */
#include "app/views/settings/SettingsStandInPage.h"

#include <QVBoxLayout>

#include "app/views/settings/SettingsControls.h"
#include "ui/Ember.h"
#include "ui/GhostButton.h"

namespace kestrova::app {

QWidget* settingsStandInPage(const QString& text,
                             const std::vector<std::pair<QString, std::function<void()>>>& buttons,
                             QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 8, 20, 24);
    for (const auto& [title, action] : buttons) {
        column->addWidget(new GhostButton(title, Ember::ember(), action), 0, Qt::AlignLeft);
    }
    column->addWidget(settingsLabel(text, 13, Ember::muted(), true));
    // Takes up the spare height, so the buttons and text stay at the top.
    column->addStretch(1);
    return page;
}

}  // namespace kestrova::app
