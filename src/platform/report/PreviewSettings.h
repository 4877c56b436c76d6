// How the preview window opens: maximised or not, its zoom, its thumbnails and text search.
#pragma once

#include <QString>

namespace report {

enum class ZoomMode { PageWidth, WholePage, Percentage };

struct ThumbnailSettings {
    bool enabled = true;
    bool visible = true;
    enum class Size { Small, Medium, Large } size = Size::Small;
    int deadSpace = 30;            // pixels between two thumbnails
    int pageHighlightWidth = 3;    // pixels of the frame around the current page's thumbnail
};

struct TextSearchSettings {
    bool enabled = true;
    // "<FindText>" stands for the engine's own prompt; any other text is put in the box.
    QString defaultText = QStringLiteral("<FindText>");
};

struct PreviewSettings {
    bool maximized = true;
    ZoomMode zoomMode = ZoomMode::PageWidth;
    int zoomPercentage = 100;      // ZoomMode::Percentage
    ThumbnailSettings thumbnails;
    TextSearchSettings textSearch;
};

} // namespace report
