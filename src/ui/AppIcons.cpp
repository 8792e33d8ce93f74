/*
 * Turns icon names into small pictures without blocking the caller. find() answers from known_ or
 * queues the name; readQueued() hands the whole queue to the pool, which reads and decodes it and
 * posts the results back to this object's thread. known_, queued_ and reading_ are touched only on
 * that thread, so they need no lock. One batch runs at a time, and names asked for meanwhile form
 * the next.
 */
#include "ui/AppIcons.h"

#include <QBuffer>
#include <QIcon>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <memory>
#include <utility>
#include <vector>

#include "platform/linux/IconFiles.h"

namespace kestrova {

namespace {

bool looksLikeSvg(const QByteArray& bytes) {
    // Only the start must look like markup; the tag itself is searched for in all the bytes, since
    // a long prologue may precede it.
    const QByteArray head = bytes.left(4096).trimmed();
    return head.startsWith('<') && bytes.contains("<svg");
}

// An SVG may name other files (an <image> by path), which Qt's renderer would open;
// only references inside the document and data: addresses are let through.
bool selfContained(const QByteArray& bytes) {
    // An entity could spell a reference the pattern below would not recognise, so declaring one
    // refuses the document.
    if (bytes.contains("<!ENTITY"))
        return false;
    static const QRegularExpression href(QStringLiteral("href\\s*=\\s*[\"']\\s*([^\"']*)"));
    const QString text = QString::fromUtf8(bytes);
    for (auto it = href.globalMatch(text); it.hasNext();) {
        const QString target = it.next().captured(1);
        if (!target.startsWith(u'#') && !target.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
            return false;
    }
    return true;
}

QImage renderSvg(const QByteArray& bytes, int side) {
    if (!selfContained(bytes))
        return {};
    QSvgRenderer renderer;
    if (!renderer.load(bytes) || !renderer.isValid())
        return {};
    QSizeF size = renderer.viewBoxF().size();
    if (size.isEmpty())
        size = QSizeF(side, side);
    // Grows as well as shrinks: with side 64, a 48 by 24 view box becomes 64 by 32.
    size.scale(side, side, Qt::KeepAspectRatio);
    // A very thin drawing may round to 0, and a zero side would make a null image, so each side is
    // at least 1.
    QImage image(QSize(qMax(1, qRound(size.width())), qMax(1, qRound(size.height()))),
                 QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), image.size()));
    painter.end();
    return image;
}

QImage readPicture(const QByteArray& bytes, int side) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // The size comes from the header, before pixels are decoded. Formats that cannot tell it pass
    // here and are checked after reading.
    const QSize declared = reader.size();
    if (declared.isValid() &&
        (declared.width() > AppIcons::largestSide || declared.height() > AppIcons::largestSide))
        return {};
    QImage image = reader.read();
    if (image.isNull() || image.width() > AppIcons::largestSide ||
        image.height() > AppIcons::largestSide)
        return {};
    // Pictures are only shrunk: with side 64, 128 by 64 becomes 64 by 32, while 16 by 16 stays.
    if (image.width() > side || image.height() > side)
        image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

AppIcons::AppIcons() {
    // One reader: a file on a mount that never answers holds it alone, not the pool the
    // catalogue and the rest share.
    pool_.setMaxThreadCount(1);
}

AppIcons& AppIcons::instance() {
    // Never destroyed: a read may still be running as the program ends.
    static AppIcons* icons = new AppIcons;
    return *icons;
}

QImage AppIcons::decode(const QByteArray& bytes, int side) {
    if (bytes.isEmpty() || bytes.startsWith("\x1f\x8b"))  // a compressed SVG may unpack to anything
        return {};
    return looksLikeSvg(bytes) ? renderSvg(bytes, side) : readPicture(bytes, side);
}

AppIcons::Icon AppIcons::find(const QString& name) {
    if (name.isEmpty())
        return {Icon::State::none, {}};
    if (const auto found = known_.constFind(name); found != known_.constEnd())
        return found.value();
    // The placeholder, in state reading, keeps a repeated request from queueing the name twice.
    // Failures are stored too, as none, so they are not retried.
    known_.insert(name, Icon{});
    queued_.append(name);
    if (!reading_)
        readQueued();
    return {};
}

void AppIcons::readQueued() {
    reading_ = true;
    std::vector<std::string> names;
    for (const QString& name : std::exchange(queued_, {}))
        names.push_back(name.toStdString());
    // Theme names are taken here, before the worker starts, which then uses only its own copies.
    std::vector<std::string> themes{QIcon::themeName().toStdString(),
                                    QIcon::fallbackThemeName().toStdString()};
    pool_.start([this, names = std::move(names), themes = std::move(themes)] {
        const IconFiles files(themes);
        auto read = std::make_shared<QHash<QString, Icon>>();
        for (const auto& name : names) {
            const auto bytes = files.read(name, side);
            QImage image = bytes ? decode(QByteArray::fromStdString(*bytes), side) : QImage();
            read->insert(QString::fromStdString(name),
                         image.isNull() ? Icon{Icon::State::none, {}}
                                        : Icon{Icon::State::ready, std::move(image)});
        }
        QMetaObject::invokeMethod(
            this,
            [this, read] {
                reading_ = false;
                for (auto it = read->constBegin(); it != read->constEnd(); ++it)
                    known_.insert(it.key(), it.value());
                // Starting the next batch before the signal sets reading_ again, so a find() made
                // from a slot only adds to the queue.
                if (!queued_.isEmpty())
                    readQueued();
                emit landed();
            },
            Qt::QueuedConnection);
    });
}

}  // namespace kestrova
