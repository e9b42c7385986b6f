#pragma once

#include <QByteArray>
#include <QString>

namespace vantrel {

// Starting at login, the freedesktop way every desktop reads: a menu entry in <config>/autostart.
namespace Autostart {

QString filePath(const QString &configFolder);

// The entry is there and not switched off by a desktop's settings (Hidden=true).
bool isOn(const QString &configFolder);

// The entry that starts `program`, and that desktops skip once `program` is gone (TryExec).
QByteArray entry(const QString &program);

// Writes the entry (atomically) or removes it. `error` gets the system's reason for a failure.
bool set(const QString &configFolder, bool on, const QString &program, QString *error = nullptr);

// `program` as a desktop entry's Exec key takes it: quoted, with backslash escapes, when it needs to be.
QString execArgument(const QString &program);

// `text` as a desktop entry's string value: backslash, line break, tab and carriage return escaped.
QString stringValue(const QString &text);

} // namespace Autostart
} // namespace vantrel
