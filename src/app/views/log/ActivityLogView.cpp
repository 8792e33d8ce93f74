#include "app/views/log/ActivityLogView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

#include "app/views/log/ActivityLogText.h"
#include "app/views/sheetkit/SheetLabel.h"
#include "ui/Ember.h"
#include "ui/OverlayScrollBar.h"

namespace kestrova::app {

namespace {

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The lines keep the sheet's sides while the scroll bar stays at its edge: a plain text
// layout knows only the one document margin, so the viewport gives up the rest.
class LogLines final : public QPlainTextEdit {
public:
    LogLines() {
        const int side = pageSide - int(document()->documentMargin());
        setViewportMargins(side, 0, side, 0);
    }
};

}  // namespace

ActivityLogView::ActivityLogView(DefaultsStore& suite, const QString& backTitle,
                                 std::function<void()> onBack, QWidget* parent)
    : ActivityLogView(suite, backTitle, std::move(onBack), ActivityLogText::read(suite), parent) {}

ActivityLogView::ActivityLogView(DefaultsStore& suite, const QString& backTitle,
                                 std::function<void()> onBack, std::vector<std::string> entries,
                                 QWidget* parent)
    : QWidget(parent), suite_(suite) {
    setObjectName(QStringLiteral("activityLog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(pageSide, 0, pageSide, 0);
    auto* back = pageBackButton(backTitle, std::move(onBack));
    back_ = back;
    header->addWidget(back);
    header->addStretch(1);
    const auto regular = EmberFont::emberBody(12.5, EmberFont::BodyWeight::regular);
    auto* refresh = pageButton(qs(ActivityLogText::refreshTitle), regular, Ember::muted());
    connect(refresh, &QPushButton::clicked, this, [this] { this->refresh(); });
    refresh_ = refresh;
    header->addWidget(refresh);
    auto* clear = pageButton(qs(ActivityLogText::clearTitle), regular, Ember::muted());
    connect(clear, &QPushButton::clicked, this, [this] { this->clear(); });
    clear_ = clear;
    header->addWidget(clear);
    column->addLayout(header);

    // Plain text only: a line is shown as written, whatever characters it holds. The
    // editor lays out only what scrolls into view.
    lines_ = new LogLines;
    lines_->setReadOnly(true);
    lines_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    lines_->setFrameShape(QFrame::NoFrame);
    // A click still lets the keys select and scroll; Tab passes over the text to the
    // controls, as it does over any scroll area.
    lines_->setFocusPolicy(Qt::ClickFocus);
    lines_->setFont(EmberFont::font(EmberFont::plain("GeistMono-Regular", 11)));
    QPalette palette = lines_->palette();
    palette.setColor(QPalette::Text, Ember::muted());
    palette.setColor(QPalette::Base, Qt::transparent);
    lines_->setPalette(palette);
    lines_->viewport()->setAutoFillBackground(false);
    new OverlayScrollBar(*lines_);
    column->addWidget(lines_, 1);

    empty_ = sheetLabel(qs(ActivityLogText::emptyText),
                        EmberFont::emberBody(13, EmberFont::BodyWeight::regular), Ember::muted());
    empty_->setContentsMargins(pageSide, 40, pageSide, 0);
    empty_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    empty_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    column->addWidget(empty_, 1);

    display(std::move(entries));
}

void ActivityLogView::refresh() {
    display(ActivityLogText::read(suite_));
}

void ActivityLogView::clear() {
    ActivityLogText::clear(suite_);
    display({});
}

QString ActivityLogView::shownText() const {
    return lines_->toPlainText();
}

void ActivityLogView::display(std::vector<std::string> entries) {
    entries_ = std::move(entries);
    QString text;
    for (const std::string& line : ActivityLogText::shown(entries_)) {
        if (!text.isEmpty()) {
            text += QLatin1Char('\n');
        }
        text += QString::fromStdString(line);
    }
    lines_->setPlainText(text);
    // Four points between lines, as a bottom margin on every block.
    QTextBlockFormat spaced;
    spaced.setBottomMargin(4);
    QTextCursor all(lines_->document());
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(spaced);
    lines_->moveCursor(QTextCursor::Start);
    lines_->setVisible(!entries_.empty());
    empty_->setVisible(entries_.empty());
}

}  // namespace kestrova::app
