#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include "core/model/Half.h"

class QVBoxLayout;

namespace kestrova {
class LinkTrafficCard;
}

namespace kestrova::app {

class AppModel;

// What waits to cross the device link for one half: the kit's traffic card over the
// model's waiting additions of that half. Each answer goes to one model call; taking
// an arrival shows the model's sentence in the "Devices" alert. Takes no space while
// nothing waits.
class LinkTrafficView : public QWidget {
    Q_OBJECT

public:
    static constexpr int gap = 8;

    LinkTrafficView(AppModel& model, Half half, QWidget* parent = nullptr);

    LinkTrafficCard* card() const { return card_; }
    QMessageBox* alert() const { return alert_ && alert_->isVisible() ? alert_.data() : nullptr; }

private:
    void refresh();
    void accepted(const std::string& sentence);

    AppModel& model_;
    Half half_;
    LinkTrafficCard* card_;
    QVBoxLayout* layout_;
    QPointer<QMessageBox> alert_;
};

}  // namespace kestrova::app
