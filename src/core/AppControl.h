#pragma once

namespace vantrel {

// What the windows ask of the running application without knowing the windows that do it.
class AppControl
{
public:
    virtual ~AppControl() = default;

    // PictureFlashTimer to repeating / off.
    virtual void resumeFlashing() = 0;
    virtual void pauseFlashing() = 0;

    // Closes the control panel, which runs the quit sequence.
    virtual void closeControlPanel() = 0;

    // Ends the application at once, without the quit sequence.
    virtual void quitApplication() = 0;
};

} // namespace vantrel
