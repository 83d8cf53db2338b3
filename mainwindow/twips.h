// Window sizes are given in twips; Qt works in device-independent pixels.
#pragma once

#include <QRect>
#include <QtMath>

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

}  // namespace torvane
