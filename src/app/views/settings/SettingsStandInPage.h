#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

namespace kestrova::app {

// A plain page standing in for one that is still to come: a line of text and its
// buttons, each a title and an action.
QWidget* settingsStandInPage(const QString& text,
                             const std::vector<std::pair<QString, std::function<void()>>>& buttons,
                             QWidget* parent);

}  // namespace kestrova::app
