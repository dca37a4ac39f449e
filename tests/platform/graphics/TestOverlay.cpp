/*
 * Supplies an overlay that writes its draw count and last width into a record owned by the test.
 * That record must outlive the overlay, which is handed back to DeleteOverlay.
 */
#include "tests/platform/graphics/TestOverlay.h"

#include "platform/graphics/Overlay.h"

namespace eng::graphicstest {
namespace {
struct CountingOverlay final : Overlay {
    explicit CountingOverlay(OverlayCounts& c) : counts(c) {}
    void DrawOverlay(std::vector<UiQuad>& out, int w, int) override {
        ++counts.calls;
        counts.lastWidth = w;
        out.push_back(UiQuad{{10, 10}, {100, 50}});
    }
    OverlayCounts& counts;
};
}  // namespace

Overlay* NewCountingOverlay(OverlayCounts& counts) { return new CountingOverlay(counts); }
void DeleteOverlay(Overlay* overlay) { delete overlay; }

}  // namespace eng::graphicstest
