#pragma once

#include <QWidget>
#include <optional>
#include <vector>

#include "app/views/detail/RecordRows.h"

class QLabel;
class QVBoxLayout;

namespace kestrova {
class Footnote;
}

namespace kestrova::app {

class AppModel;

// "The record" at the foot of the Rules list: the week's card of what the rules and
// the Anchor did, with its footnote; nothing at all until there is something to say.
// Follows every change of the model's state and clock, redrawing only what changed.
class RecordSection : public QWidget {
public:
    explicit RecordSection(AppModel& model, QWidget* parent = nullptr);

    const std::optional<RecordRows::Content>& content() const { return content_; }
    // The value labels on show, line by line.
    std::vector<QLabel*> values() const;
    Footnote* footnote() const { return footnote_; }

private:
    struct Row {
        QWidget* divider;
        QWidget* box;
        QLabel* label;
        QLabel* value;
    };

    void refresh();
    void show(const std::optional<RecordRows::Content>& content);
    Row makeRow(QWidget* parent);

    AppModel& model_;
    std::optional<RecordRows::Content> content_;
    bool shown_ = false;
    QVBoxLayout* cardLayout_;
    std::vector<Row> rows_;
    QVBoxLayout* footHolder_;
    Footnote* footnote_ = nullptr;
};

}  // namespace kestrova::app
