#pragma once

#include <QWidget>
#include <functional>

#include "core/help/HelpContent.h"

class QAbstractButton;
class QScrollArea;

namespace kestrova::app {

// The page of one topic: a back control over a scrolling column of the headline,
// the lead and the topic's sections, points, paragraphs and footnotes.
class HelpPage : public QWidget {
    Q_OBJECT

public:
    HelpPage(HelpTopic topic, const HelpFacts& facts, std::function<void()> onBack,
             QWidget* parent = nullptr);

    HelpTopic topic() const { return topic_; }
    const HelpPageContent& content() const { return content_; }
    // Shows the page for new facts; rebuilds only when the text changes, and keeps
    // the scroll position when it does.
    void setFacts(const HelpFacts& facts);

    QAbstractButton* backButton() const { return back_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // The scrolling column alone, as tall as its content.
    QWidget* column() const;

private:
    void build();

    HelpTopic topic_;
    HelpPageContent content_;
    QAbstractButton* back_;
    QScrollArea* scroll_;
};

}  // namespace kestrova::app
