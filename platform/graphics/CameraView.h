#pragma once
// What a camera component hands to the frame builder and to the conversion maths: plain values,
// so the component's header never needs the renderer's own camera record (whose name it shares).
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"

namespace eng {

class GameObject;
class World;

enum class CameraClearFlags { SolidColor, Depth, Nothing };

struct CameraView {
    Vector3 position{0};
    Quaternion rotation{1, 0, 0, 0};  // the camera looks along the rotation's +Z
    float fieldOfView = 60.0f;
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    bool orthographic = false;
    float orthographicSize = 5.0f;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};  // as authored (sRGB)
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    Rect viewport{0, 0, 1, 1};
    float depth = 0.0f;
    int cullingMask = ~0;
    const GameObject* object = nullptr;
};

// The conversions, computed exactly as the renderer projects (screen points in pixels with y up
// from the bottom edge; z is the distance along the camera's forward axis).
namespace cameramath {
Vector3 WorldToScreenPoint(const CameraView& v, const Vector3& world, int screenWidth, int screenHeight);
Vector3 ScreenToWorldPoint(const CameraView& v, const Vector3& screen, int screenWidth, int screenHeight);
Ray ScreenPointToRay(const CameraView& v, const Vector2& screen, int screenWidth, int screenHeight);
Vector3 WorldToViewportPoint(const CameraView& v, const Vector3& world, int screenWidth, int screenHeight);
Vector3 ViewportToWorldPoint(const CameraView& v, const Vector3& viewport, int screenWidth, int screenHeight);
Rect PixelRect(const CameraView& v, int screenWidth, int screenHeight);
}  // namespace cameramath

// The enabled cameras of `world` in drawing order (depth, then the order they were enabled).
void CollectCameraViews(const World& world, std::vector<CameraView>& out);

}  // namespace eng
