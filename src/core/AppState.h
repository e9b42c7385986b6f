#pragma once

#include "DirectiveClass.h"
#include "Picture.h"

#include <QString>
#include <QVector>

namespace vantrel {

// The values every part of the program shares for the whole run. One instance, owned by App and
// handed to whoever needs it; nothing reaches it through a global.
struct AppState
{
    // The available area, in device pixels, of the monitor the flashes go to: the main one's at
    // start-up; read again when the screens change, and as each flash begins for the monitor it was
    // planned for.
    int ScreenWidth = 0;
    int ScreenHeight = 0;

    int ListPosition = -1;
    int CurrentDarkness = 0;
    double MaskLevel = 0.0;
    int DarknessPercent = 0;

    // Settings values. Keys missing from a readable settings file leave these launch values.
    int OnscreenTime = 0;
    int PeriodBetweenFlashes = 0;
    int Darkness = 0;
    QString MyMode;
    bool FillScreen = false;
    QString MyAutoMin;
    int Window1Top = 0;
    int Window1Left = 0;

    // The picture of the current flash, or of the last preview.
    QString PictureName;
    QSize CurrentPictureSize; // upright pixel size; empty while there is no picture
    QImage CurrentPicture;    // decoded at the size it is drawn; null when the file would not decode
    double PictureScale = 0.0;
    int PictureLeft = 0;
    int PictureTop = 0;
    Picture PreparedPicture;

    // Handed from the maintenance window to the change image name dialog.
    QString OldImageName;
    QString OldImageExtension;
    int EditedImageRow = -1;

    // Index 0 is an empty element; the file's directives follow in file order.
    QVector<DirectiveClass> Directives{DirectiveClass{}};

    bool randomOrder() const;
    bool autoMinimize() const;
};

} // namespace vantrel
