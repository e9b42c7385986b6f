#include "KeyNames.h"

#include <QKeySequence>

namespace vantrel {

KeyPlatform currentKeyPlatform()
{
#ifdef Q_OS_MACOS
    return KeyPlatform::Mac;
#else
    return KeyPlatform::Other;
#endif
}

QString withNativeKeyNames(const QString &text, KeyPlatform platform)
{
    if (platform == KeyPlatform::Mac)
        return text;
    // Qt's own name for the Control key ("Ctrl" here). Qt calls the other key "Meta"; Linux desktops and
    // keyboards call it Super.
    QString ctrl = QKeySequence(Qt::ControlModifier | Qt::Key_A).toString(QKeySequence::NativeText);
    ctrl.chop(2); // "+A"
    const QString super = QStringLiteral("Super");
    QString result = text;
    // Only needed where both names are in use; said once the words are the keyboard's own.
    result.remove(QStringLiteral("On keyboards without Command and Control keys, Ctrl does what Command does "
                                 "and the Super (Windows) key does what Control does. "));
    // Through a mark no text holds, so that one replacement never feeds the other.
    const QChar mark(0xE000);
    result.replace(QStringLiteral("Control-click"), QString(mark) + QStringLiteral("-click"));
    result.replace(QStringLiteral("Command-click"), ctrl + QStringLiteral("-click"));
    result.replace(mark, super);
    return result;
}

QString pauseKeyProblem(const QString &key)
{
    if (key.isEmpty())
        return {};
    const QKeySequence sequence(key, QKeySequence::PortableText);
    if (sequence.isEmpty() || sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown)
        return QStringLiteral("\"%1\" is not a key Vantrel can listen to.").arg(key);
    const QKeyCombination combination = sequence[0];
    const Qt::KeyboardModifiers held = combination.keyboardModifiers();
    if (held & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return {};
    const int k = combination.key();
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12)
        return {};
    return QStringLiteral(
               "%1 alone cannot be the pause key: it would be taken from every program. Hold Ctrl, Alt "
               "or Super with it, or choose one of F1 to F12.")
        .arg(sequence.toString(QKeySequence::NativeText));
}

} // namespace vantrel
