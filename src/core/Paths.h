#pragma once

#include <QString>

namespace vantrel {

// Where the program keeps its files. Passed in, so tests hand it temporary folders.
struct Paths
{
    QString preferencesFolder; // holds vantrel.txt and vantrellist.txt
    QString documentsFolder;   // holds QivPictures

    QString picturesFolder() const;
    QString listFile() const;

    // The user's own folders.
    static Paths standard();
};

} // namespace vantrel
