// The window designs (form_design.h) in Qt's terms: twips to
// device-independent pixels, 15 to a pixel, and the designed fonts.
#pragma once

#include <QApplication>
#include <QFont>
#include <QRect>
#include <QWidget>
#include <QtMath>

#include "design/form_design.h"

namespace torvane {

inline constexpr float kTwipsPerPixel = 15.0f;

inline int px(float twips) {
    return qRound(twips / kTwipsPerPixel);
}
inline float twipsOf(int pixels) {
    return static_cast<float>(pixels) * kTwipsPerPixel;
}
inline QRect twipRect(float left, float top, float width, float height) {
    return QRect(px(left), px(top), px(width), px(height));
}
inline QRect twipRect(const TwipRect& r) {
    return twipRect(r.left, r.top, r.width, r.height);
}

// A designed font, with look-alikes where the designed family is missing.
inline QFont qtFont(const FontDesign& design) {
    QFont f;
    if (!design.family) return f;
    f.setFamilies({QString::fromUtf8(design.family), QStringLiteral("Microsoft Sans Serif"),
                   QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(design.points);
    f.setBold(design.bold);
    f.setUnderline(design.underline);
    return f;
}

}  // namespace torvane
