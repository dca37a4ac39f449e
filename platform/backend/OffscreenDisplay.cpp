#include "platform/backend/OffscreenDisplay.h"

namespace eng {

std::unique_ptr<OffscreenDisplay> OffscreenDisplay::Create(int width, int height, std::string* error, int samples) {
    std::string why;
    auto context = EglOffscreenContext::Create(width, height, why, samples);
    if (!context) {
        if (error) *error = "offscreen display: " + why;
        return nullptr;
    }
    return std::unique_ptr<OffscreenDisplay>(new OffscreenDisplay(std::move(context)));
}

// Nothing to swap: the frame stays in the target until the next one is drawn over it. Without a
// swap nothing bounds the driver's queue (a software rasteriser keeps every frame's commands and
// buffers until it catches up), so each frame is finished here.
void OffscreenDisplay::Present() { m_context->Finish(); }

bool OffscreenDisplay::WritePng(const std::string& path, std::string& error) {
    return m_context->WritePng(path, &error);
}

}  // namespace eng
