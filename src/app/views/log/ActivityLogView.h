#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QAbstractButton;
class QLabel;
class QPlainTextEdit;

namespace kestrova {
class DefaultsStore;
}

namespace kestrova::app {

// The activity log as a page of the settings sheet: a snapshot of the diagnostic log,
// newest line first, as plain selectable text; "Refresh" reads it again and "Clear"
// removes it. The snapshot is laid out once per read, never on a tick, so a full log of
// 300 lines scrolls and selects without delay.
class ActivityLogView : public QWidget {
public:
    // Reads the log from `suite` now.
    ActivityLogView(DefaultsStore& suite, const QString& backTitle, std::function<void()> onBack,
                    QWidget* parent = nullptr);
    // Starts from lines the presenter has read.
    ActivityLogView(DefaultsStore& suite, const QString& backTitle, std::function<void()> onBack,
                    std::vector<std::string> entries, QWidget* parent = nullptr);

    void refresh();
    void clear();

    const std::vector<std::string>& entries() const { return entries_; }
    // The lines as shown, one per line of text.
    QString shownText() const;
    QAbstractButton* backButton() const { return back_; }
    QAbstractButton* refreshButton() const { return refresh_; }
    QAbstractButton* clearButton() const { return clear_; }
    QPlainTextEdit* lines() const { return lines_; }
    QLabel* emptyText() const { return empty_; }

private:
    void display(std::vector<std::string> entries);

    DefaultsStore& suite_;
    std::vector<std::string> entries_;
    QAbstractButton* back_ = nullptr;
    QAbstractButton* refresh_ = nullptr;
    QAbstractButton* clear_ = nullptr;
    QPlainTextEdit* lines_ = nullptr;
    QLabel* empty_ = nullptr;
};

}  // namespace kestrova::app
