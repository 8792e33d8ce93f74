#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

#include "app/views/anchor/AnchorScopeRows.h"

class QMessageBox;

namespace kestrova::app {

class AnchorScreen;
class AppModel;
class HelpText;

// One of the scope screen's two chips: its title on an amber pill while its scope is
// in force, on a faint outlined one otherwise. The whole pill takes the click.
class ScopeChip : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double cornerRadius = 10;
    static constexpr double verticalPadding = 8;

    explicit ScopeChip(const AnchorScopeRows::Chip& chip, QWidget* parent = nullptr);

    void setChip(const AnchorScopeRows::Chip& chip);
    const AnchorScopeRows::Chip& chip() const { return chip_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Selection follows the scope in force, never the click.
    void nextCheckState() override {}

private:
    AnchorScopeRows::Chip chip_;
};

// How far the Anchor reaches: the chosen list only, or everything except the list.
// A switch that would start a non-empty list again is confirmed first; every switch
// is one model call. While the Anchor holds the chips are off and the lead says why.
// It redraws in place on the model's state and trusted now.
class AnchorScopeScreen : public QWidget {
    Q_OBJECT

public:
    AnchorScopeScreen(AppModel& model, std::function<void()> onBack, QWidget* parent = nullptr);
    // A question still open goes unanswered: leaving the screen switches nothing.
    ~AnchorScopeScreen() override;

    AnchorScreen* frame() const { return frame_; }
    ScopeChip* chip(AnchorScopeRows::Scope scope) const;
    QString explanation() const;
    // The scope the open question asks about.
    std::optional<AnchorScopeRows::Scope> switchingTo() const { return switchingTo_; }
    // The question while it is open.
    QMessageBox* confirmation() const { return confirmation_; }

    void choose(AnchorScopeRows::Scope scope);

private:
    void refresh();
    void ask(AnchorScopeRows::Scope scope);

    AppModel& model_;
    AnchorScreen* frame_;
    std::array<ScopeChip*, 2> chips_{};
    HelpText* explanation_;
    std::optional<AnchorScopeRows::Scope> switchingTo_;
    QPointer<QMessageBox> confirmation_;
};

}  // namespace kestrova::app
