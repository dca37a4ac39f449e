// Recolour's UI lists (see Recolour.h for why they are apart).
#include "gameplay/flow/Recolour.h"
#include "platform/ui/Graphic.h"

// Registers the two UI lists under their member names, apart from the other fields.
void Recolour::ReflectUiLists(eng::TypeBuilder<Recolour>& t) {
    t.Field("m_images", &Recolour::m_images).Field("m_text", &Recolour::m_text);
}

// An empty entry is reported with its index and the remaining images are still painted.
void Recolour::PaintImages(const eng::Color& colour) {
    for (size_t i = 0; i < m_images.size(); ++i) {
        if (auto* image = m_images[i].Get()) image->SetColor(colour);
        else ReportEmpty("m_images", i);
    }
}

// Works like PaintImages, for m_text: the same colour goes to each filled entry.
void Recolour::PaintTexts(const eng::Color& colour) {
    for (size_t i = 0; i < m_text.size(); ++i) {
        if (auto* text = m_text[i].Get()) text->SetColor(colour);
        else ReportEmpty("m_text", i);
    }
}
