#pragma once
// An overlay that counts its calls. Defined in its own file: the overlay interface brings in the
// renderer's camera record, which cannot share a file with the camera component.
namespace eng {
class Overlay;
namespace graphicstest {
struct OverlayCounts {
    int calls = 0;
    int lastWidth = 0;
};
// Each call appends one 90x40 quad.
Overlay* NewCountingOverlay(OverlayCounts& counts);
void DeleteOverlay(Overlay* overlay);
}  // namespace graphicstest
}  // namespace eng
