/*
 * Builds a card from a list of points, each a title over its detail in a padded widget of its own.
 * The rows are made once, in the constructor, so a different list needs a new card.
 */
#include "app/views/help/HelpPoints.h"

#include <QVBoxLayout>

#include "app/views/help/HelpText.h"
#include "ui/CardDivider.h"
#include "ui/Ember.h"

namespace kestrova::app {

HelpPoints::HelpPoints(const std::vector<HelpBlock::Point>& points, QWidget* parent)
    : EmberCard(parent), points_(points) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    bool first = true;
    for (const auto& point : points_) {
        // The divider goes in ahead of each point but the first: three points get two, a single
        // point none, and an empty list leaves a card without rows.
        if (!first) {
            column->addWidget(new CardDivider);
        }
        first = false;
        auto* shown = new QWidget;
        shown->setObjectName(QStringLiteral("point"));
        auto* stack = new QVBoxLayout(shown);
        stack->setContentsMargins(12, 11, 12, 11);
        stack->setSpacing(3);
        stack->addWidget(new HelpText(QString::fromStdString(point.title),
                                      EmberFont::emberDisplaySmall(13.5), Ember::cream()));
        stack->addWidget(new HelpText(QString::fromStdString(point.detail),
                                      EmberFont::emberBody(12, EmberFont::BodyWeight::regular),
                                      Ember::muted()));
        column->addWidget(shown);
    }
}

}  // namespace kestrova::app
