/*
 * Reads two text settings as yes-or-no answers, ignoring case; any other text means no.
 */
#include "AppState.h"

namespace vantrel {

bool AppState::randomOrder() const
{
    return MyMode.compare(QLatin1String("Random"), Qt::CaseInsensitive) == 0;
}

bool AppState::autoMinimize() const
{
    return MyAutoMin.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

} // namespace vantrel
