#pragma once

#include <QString>

// Names on the bus that several backends call.
namespace kestrova::BusNames {

inline const QString systemd = QStringLiteral("org.freedesktop.systemd1");
inline const QString systemdPath = QStringLiteral("/org/freedesktop/systemd1");
inline const QString systemdManager = QStringLiteral("org.freedesktop.systemd1.Manager");
inline const QString systemdUnit = QStringLiteral("org.freedesktop.systemd1.Unit");
inline const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");

}  // namespace kestrova::BusNames
