#pragma once

#include <QString>
#include <QWidget>
#include <functional>

namespace kestrova::app {

class HelpText;
class SymbolButton;

// The frame every Anchor sub-screen shares: a back control titled "Anchor", the
// screen's title, a lead paragraph and the screen's content below.
class AnchorScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr int titleGap = 10;
    static constexpr int leadGap = 8;
    static constexpr int contentGap = 10;

    // The frame takes `content` over.
    AnchorScreen(const QString& title, const QString& lead, std::function<void()> onBack,
                 QWidget* content, QWidget* parent = nullptr);

    void setLead(const QString& lead);
    QString title() const;
    QString lead() const;
    SymbolButton* backButton() const { return back_; }
    QWidget* content() const { return content_; }

private:
    SymbolButton* back_;
    HelpText* title_;
    HelpText* lead_;
    QWidget* content_;
};

}  // namespace kestrova::app
