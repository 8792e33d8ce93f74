/*
 * Writes a setup file through QSaveFile and returns the error text of whichever step failed.
 */
#include "app/views/settings/SetupFileWriter.h"

#include <QSaveFile>

namespace kestrova::app {

std::optional<std::string> writeSetupFile(const QString& path, const std::string& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString().toStdString();
    }
    if (file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) {
        const auto error = file.errorString().toStdString();
        // Drops the temporary file, so a write that stops at 10 of 20 bytes leaves the old file in
        // place.
        file.cancelWriting();
        return error;
    }
    if (!file.commit()) {
        return file.errorString().toStdString();
    }
    return std::nullopt;
}

}  // namespace kestrova::app
