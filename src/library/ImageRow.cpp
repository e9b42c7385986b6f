/*
 * Builds the two kinds of list row and counts them. A picture's check state is held twice, as a
 * flag and as its code; setChecked() writes both, so that countImages(), which goes by the code,
 * agrees with the box.
 */
#include "ImageRow.h"

namespace vantrel {

ImageRow ImageRow::picture(const QString &name, bool checked)
{
    ImageRow row;
    row.name = name;
    row.checkBox = true;
    row.setChecked(checked);
    return row;
}

ImageRow ImageRow::category(const QString &starredName)
{
    ImageRow row;
    row.name = starredName;
    row.code = QStringLiteral("2");
    row.tag = QStringLiteral("1");
    return row;
}

void ImageRow::setChecked(bool on)
{
    checked = on;
    code = on ? QStringLiteral("1") : QStringLiteral("0");
}

bool ImageRow::operator==(const ImageRow &o) const
{
    return name == o.name && code == o.code && checkBox == o.checkBox && checked == o.checked && tag == o.tag;
}

ImageCounts countImages(const ImageList &rows)
{
    ImageCounts counts;
    for (const ImageRow &row : rows) {
        if (row.checkBox) {
            ++counts.pictures;
            if (row.code == QLatin1String("1"))
                ++counts.checked;
        }
        // Tested apart from the check box: a row with a box and code "2" counts both as a picture
        // and as a category.
        if (row.code == QLatin1String("2"))
            ++counts.categories;
    }
    return counts;
}

QString countText(int count)
{
    return QString::number(count);
}

} // namespace vantrel
