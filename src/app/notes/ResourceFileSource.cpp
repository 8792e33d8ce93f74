/*
 * Reads a whole file of at most `limit` bytes, or answers why not, through checks that run from
 * cheapest to the read itself.
 */
#include "app/notes/ResourceFileSource.h"

#include <QFile>
#include <QFileInfo>

namespace kestrova::app {

FileContents ResourceFileSource::read(const std::string& path, std::int64_t limit) const {
    const QString name = QString::fromStdString(path);
    const QFileInfo info(name);
    if (!info.exists()) {
        return {FileContents::Failed{"No such file: " + path}};
    }
    if (!info.isFile()) {
        return {FileContents::Failed{"It is not a regular file."}};
    }
    // A file of exactly `limit` bytes passes; a longer one is refused before it is opened.
    if (info.size() > limit) {
        return {FileContents::TooLong{info.size()}};
    }
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        return {FileContents::Failed{file.errorString().toStdString()}};
    }
    // One byte past the limit tells a file that grew since it was measured.
    const QByteArray data = file.read(limit + 1);
    // With a limit of 100, a file grown to 250 reports 101 here, not its full size.
    if (data.size() > limit) {
        return {FileContents::TooLong{std::int64_t(data.size())}};
    }
    return {FileContents::Bytes{data.toStdString()}};
}

}  // namespace kestrova::app
