#pragma once

#include "app/views/help/HelpText.h"

namespace kestrova::app {

// One paragraph of running text, with no card around it.
class HelpProse : public HelpText {
    Q_OBJECT

public:
    explicit HelpProse(const QString& text, QWidget* parent = nullptr);
};

}  // namespace kestrova::app
