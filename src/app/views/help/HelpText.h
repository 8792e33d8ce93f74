#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

#include "ui/EmberFont.h"
#include "ui/TextBlock.h"

namespace kestrova::app {

// Plain text in one of the kit's styles that wraps onto as many lines as its width
// needs and never truncates; its contents margins pad it.
class HelpText : public QWidget {
    Q_OBJECT

public:
    HelpText(const QString& text, const EmberFont::TextStyle& style, const QColor& color,
             Qt::Alignment alignment = Qt::AlignLeading, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    int lineCount(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The lines as last painted: the wall under them repaints often, the text seldom.
    const TextBlock& shownBlock(int width);

    QString text_;
    QColor color_;
    Qt::Alignment alignment_;
    std::optional<TextBlock> shown_;
    int shownWidth_ = -1;
};

}  // namespace kestrova::app
