#pragma once
// The camera component: how the scene is projected onto the screen, what is cleared behind it,
// and the conversions between screen, viewport and world points for the current screen size.
#include <string>

#include "platform/content/Reflection.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/graphics/CameraView.h"

namespace eng {

ENG_ENUM(CameraClearFlags, SolidColor, Depth, Nothing)

class Camera final : public Component {
    ENG_OBJECT_TYPE(Camera)
public:
    static void Reflect(TypeBuilder<Camera>& t);

    // The first enabled camera tagged "MainCamera" (in the order cameras were enabled).
    static Camera* Main();
    // Every enabled camera of the current world, in drawing order.
    static std::vector<Camera*> AllCameras();

    float FieldOfView() const { return m_fieldOfView; }
    void SetFieldOfView(float degrees) { m_fieldOfView = degrees; }
    float NearClipPlane() const { return m_nearClip; }
    void SetNearClipPlane(float d) { m_nearClip = d; }
    float FarClipPlane() const { return m_farClip; }
    void SetFarClipPlane(float d) { m_farClip = d; }
    bool Orthographic() const { return m_orthographic; }
    void SetOrthographic(bool o) { m_orthographic = o; }
    float OrthographicSize() const { return m_orthographicSize; }
    void SetOrthographicSize(float s) { m_orthographicSize = s; }
    Color BackgroundColor() const { return m_backgroundColor; }
    void SetBackgroundColor(const Color& c) { m_backgroundColor = c; }
    CameraClearFlags ClearFlags() const { return m_clearFlags; }
    void SetClearFlags(CameraClearFlags f) { m_clearFlags = f; }
    // Normalised viewport: x, y from the bottom-left, width and height in 0..1.
    Rect GetRect() const { return m_rect; }
    void SetRect(const Rect& r) { m_rect = r; }
    // Cameras draw in increasing depth; later ones draw over earlier ones.
    float Depth() const { return m_depth; }
    void SetDepth(float d) { m_depth = d; }
    int CullingMask() const { return m_cullingMask; }
    void SetCullingMask(int mask) { m_cullingMask = mask; }

    // The camera's viewport in pixels of the current screen.
    Rect PixelRect() const;
    float Aspect() const;

    Vector3 WorldToScreenPoint(const Vector3& world) const;
    // z is the distance in front of the camera at which the point is placed.
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    Ray ScreenPointToRay(const Vector3& screen) const;
    Vector3 WorldToViewportPoint(const Vector3& world) const;
    Vector3 ViewportToWorldPoint(const Vector3& viewport) const;

    // The plain view the frame builder and the conversions use.
    CameraView View() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend void CollectCameraViews(const World& world, std::vector<CameraView>& out);

    float m_fieldOfView = 60.0f;
    float m_nearClip = 0.3f;
    float m_farClip = 1000.0f;
    bool m_orthographic = false;
    float m_orthographicSize = 5.0f;
    Color m_backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    CameraClearFlags m_clearFlags = CameraClearFlags::SolidColor;
    Rect m_rect{0, 0, 1, 1};
    float m_depth = 0.0f;
    int m_cullingMask = ~0;
    int m_activeSlot = -1;
    uint64_t m_enableOrder = 0;
};

}  // namespace eng
