#pragma once

#include <QString>
#include <QVector>

namespace vantrel {

// One row of the picture list: a picture (code "1" checked, "0" unchecked) or a category heading
// (name "*" + category, code "2"). Rows read from a hand-edited file may break these shapes, and the
// counts and rules tell the kinds apart by different tests, so every cell is kept as it was read.
struct ImageRow
{
    QString name;
    QString code;
    bool checkBox = false; // the check cell is a check box
    bool checked = false;  // its state, meaningful only with a check box
    QString tag;           // "1" paints the name cell green

    static ImageRow picture(const QString &name, bool checked);
    static ImageRow category(const QString &starredName);

    bool hasCategoryName() const { return name.startsWith(QLatin1Char('*')); }
    void setChecked(bool on);

    bool operator==(const ImageRow &other) const;
};

using ImageList = QVector<ImageRow>;

struct ImageCounts
{
    int checked = 0;    // check box and code "1"
    int pictures = 0;   // check box
    int categories = 0; // code "2"

    bool operator==(const ImageCounts &o) const
    {
        return checked == o.checked && pictures == o.pictures && categories == o.categories;
    }
};

ImageCounts countImages(const ImageList &rows);

// A count as the counters show it: a plain decimal number, "10003", in any language.
QString countText(int count);

} // namespace vantrel
