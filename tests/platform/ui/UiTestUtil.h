/*
 * Gives UI tests a world with the UI system in it, and short ways to build a scene and act on it.
 * Scenes start from MakeCanvas, whose object is the parent for the rects, images and buttons made
 * after it. Pointer helpers queue an event in the world's input and step one frame, in which the
 * system can handle it. The rects are placed from their parent's lower left corner when the anchor
 * is (0, 0).
 */
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/core/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UISystem.h"

namespace uitest {

// A 400 x 800 pixel screen with the UI system hooked into a world.
class UiFixture : public ::testing::Test {
protected:
    UiFixture() {
        m_world.Input().screenWidth = 400;
        m_world.Input().screenHeight = 800;
        m_world.AddSystem(&m_ui);
    }
    // The world holds a plain pointer to m_ui, which is destroyed before m_world, so the system
    // has to be taken out first.
    ~UiFixture() override { m_world.RemoveSystem(&m_ui); }

    eng::GameObject* MakeCanvas(const std::string& name = "Canvas", int sortingOrder = 0) {
        eng::GameObject* o = m_world.CreateGameObject(name);
        o->AddComponent<eng::RectTransform>();
        o->AddComponent<eng::Canvas>()->SetSortingOrder(sortingOrder);
        return o;
    }

    // A child rect: anchored at one point (anchorMin == anchorMax) unless `stretch`.
    eng::GameObject* MakeRect(eng::GameObject* parent, const std::string& name, eng::Vector2 anchor, eng::Vector2 size,
                              eng::Vector2 position = {0, 0}, eng::Vector2 pivot = {0.5f, 0.5f}) {
        eng::GameObject* o = m_world.CreateGameObject(name, &parent->GetTransform());
        auto* rt = o->AddComponent<eng::RectTransform>();
        // With both anchors on one point, the size delta is the size itself.
        rt->SetAnchorMin(anchor);
        rt->SetAnchorMax(anchor);
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(position);
        rt->SetPivot(pivot);
        return o;
    }

    // Anchored at the parent's lower left corner with a centred pivot: center (50, 100) and size
    // (40, 20) span 30..70 by 90..110 within the parent.
    eng::UIImage* MakeImage(eng::GameObject* parent, const std::string& name, eng::Vector2 center, eng::Vector2 size) {
        return MakeRect(parent, name, {0, 0}, size, center)->AddComponent<eng::UIImage>();
    }

    // A button with its own image, counting its clicks.
    eng::Button* MakeButton(eng::GameObject* parent, const std::string& name, eng::Vector2 center, eng::Vector2 size,
                            int* clicks) {
        eng::UIImage* image = MakeImage(parent, name, center, size);
        auto* button = image->GetGameObject().AddComponent<eng::Button>();
        // The listener keeps the caller's pointer, so the counter must live as long as the button
        // can be clicked. A null pointer means no listener.
        if (clicks) button->OnClick().AddListener([clicks] { ++*clicks; });
        return button;
    }

    // Only queues; without a Step nothing has run that could react to the event.
    void Queue(eng::PointerEvent::Type type, eng::Vector2 p) {
        eng::PointerEvent e;
        e.type = type;
        e.position = p;
        m_world.Input().Queue(e);
    }
    void Step() { m_world.Step(1.0f / 60.0f); }
    void Press(eng::Vector2 p) {
        Queue(eng::PointerEvent::Type::Down, p);
        Step();
    }
    void MoveTo(eng::Vector2 p) {
        Queue(eng::PointerEvent::Type::Move, p);
        Step();
    }
    void Release(eng::Vector2 p) {
        Queue(eng::PointerEvent::Type::Up, p);
        Step();
    }
    // The press and the release fall in two separate frames.
    void Tap(eng::Vector2 p) {
        Press(p);
        Release(p);
    }
    eng::GameObject* Selected() const { return m_ui.CurrentSelectedGameObject(); }

    // Declared before m_ui, which takes the world in its constructor and must be gone before it.
    eng::World m_world;
    eng::UISystem m_ui{m_world};
};

}  // namespace uitest
