#pragma once

#include <QFont>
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

} // namespace vantrel
