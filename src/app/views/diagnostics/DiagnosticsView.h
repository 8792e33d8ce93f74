#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "app/views/diagnostics/DiagnosticsRows.h"

class QAbstractButton;
class QLabel;

namespace kestrova {
class CardAction;
class CardDivider;
}  // namespace kestrova

namespace kestrova::app {

class AppModel;

// The diagnostics page of the settings sheet: whether notifications, the shared store,
// the web filter, the browsers' add-ons and enforcement are in order, read through the
// model and updated in place as they change, and three repairs.
class DiagnosticsView : public QWidget {
public:
    DiagnosticsView(AppModel& model, std::function<void()> onBack, std::function<void()> onOpenLog,
                    QWidget* parent = nullptr);

    DiagnosticsRows::Reading reading() const;
    // The values shown, in row order.
    std::vector<QString> values() const;
    QAbstractButton* backButton() const { return back_; }
    // The action row of a kind; null while it is not offered.
    CardAction* action(DiagnosticsRows::ActionKind kind) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void follow();
    void run(DiagnosticsRows::ActionKind kind);

    AppModel& model_;
    std::function<void()> onOpenLog_;
    bool storeOpens_ = true;
    QAbstractButton* back_ = nullptr;
    std::vector<QLabel*> values_;
    std::vector<CardAction*> actions_;
    CardDivider* notificationsDivider_ = nullptr;
};

}  // namespace kestrova::app
