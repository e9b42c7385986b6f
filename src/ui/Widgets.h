#pragma once

#include <QFont>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace vantrel {

// The windows' bold labels and buttons: the widget's own font, made bold. Returns the widget.
template <typename W> W *makeBold(W *widget)
{
    QFont f = widget->font();
    f.setBold(true);
    widget->setFont(f);
    return widget;
}

// Escape closes `window` as it closes a dialog (through its close event, so what closing does is done).
inline void closeOnEscape(QWidget *window)
{
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, window, &QWidget::close);
}

} // namespace vantrel
