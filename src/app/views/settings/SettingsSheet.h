#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "app/views/settings/SettingsRows.h"
#include "core/setup/ImportPlan.h"
#include "ui/SheetFrame.h"

class QMessageBox;
class QScrollArea;
class QStackedWidget;

namespace kestrova::app {

class AppModel;
class ProposalResult;
class SettingsCards;

// The settings sheet: one frame whose pages (the cards, the activity log, diagnostics,
// devices, the review of a setup file) replace each other in place. It changes nothing
// itself: every change goes through the model, the filter control or the setup files.
class SettingsSheet : public SheetFrame {
public:
    // The desktop's file panels (the portal's where the desktop offers one). Each opens
    // without waiting and hands the chosen path to its last argument; a cancel calls
    // nothing.
    using Chosen = std::function<void(const QString& path)>;
    struct Panels {
        std::function<void(QWidget* parent, const QString& proposedName, Chosen chosen)> save;
        std::function<void(QWidget* parent, Chosen chosen)> open;
    };
    static Panels desktopPanels();

    explicit SettingsSheet(AppModel& model, QWidget* parent = nullptr,
                           Panels panels = desktopPanels());

    SettingsRows::Page page() const { return SettingsRows::page(navigation_); }
    SettingsCards* cards() const { return cards_; }
    QScrollArea* cardList() const { return scroll_; }
    // The page standing in place of the cards; null on the cards.
    QWidget* otherPage() const { return other_; }
    const std::optional<ImportPlan>& review() const { return review_; }

    // The cards' requests.
    void showDevices();
    void showDiagnostics();
    void showLog();
    void exportSetup();
    void restoreSetup();
    void confirmRemoveFilter();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void appear();
    void showPage();
    void leave(bool SettingsRows::Navigation::*flag);
    void applyReview();
    void saveSetup(const QString& path, const std::string& bytes);
    void reviewSetup(const QString& path);
    void delaySaved(const ProposalResult& result);
    QMessageBox* alert(std::string_view title, const std::string& text);

    AppModel& model_;
    Panels panels_;
    SettingsRows::Navigation navigation_;
    std::optional<ImportPlan> review_;
    QStackedWidget* pages_;
    QScrollArea* scroll_;
    SettingsCards* cards_;
    QWidget* other_ = nullptr;
};

}  // namespace kestrova::app
